//===- Export.h - what libovplatform shows to the code that links it ---*- C++ -*-===//
//
// The platform is built with hidden visibility: only declarations marked
// OV_PLATFORM_EXPORT (the classes and functions of its headers) are in the library's
// dynamic symbol table; its helpers and inline code stay inside it.
//
// Owns: nothing. Threads: none.
//===----------------------------------------------------------------------------===//
#pragma once

#define OV_PLATFORM_EXPORT __attribute__((visibility("default")))
