//===- OVHostExport.h - what libovhost shows to hosts and plug-ins ---*- C++ -*-===//
//
// The host framework is built with hidden visibility: only declarations marked
// OV_HOST_EXPORT (the classes, functions and constants of its headers) are in the
// library's dynamic symbol table; its helpers and inline code stay inside it.
//
// Owns: nothing. Threads: none.
//===----------------------------------------------------------------------------===//
#pragma once

#define OV_HOST_EXPORT __attribute__((visibility("default")))
