//===- TestFolder.h - temporary folders and files for the host's tests ---*- C++ -*-===//
//
// Owns: the folder, removed with everything in it at destruction. Threads: one.
//===----------------------------------------------------------------------------===//
#pragma once

#include "TestFiles.h"

#include <string_view>

class TestFolder : public ovtest::TempFolder {
public:
    TestFolder() : ovtest::TempFolder("ovtest_host") {}
};

/// A 2 by 1 RGBA PNG.
inline constexpr std::string_view kTinyPNG{
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x06\x00"
    "\x00\x00\xf4\x22\x7f\x8a\x00\x00\x00\x0e\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x42\x0d\x00\x0f\x7a\x03"
    "\x7e\x77\xe9\x7f\x97\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    71};
