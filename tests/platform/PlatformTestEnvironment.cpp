//===- PlatformTestEnvironment.cpp - the platform tests' process ---*- C++ -*-===//
#include "TestEnvironment.h"

// GLib's MIME database drops what it held when it is pointed at other folders, which the
// thumbnail tests do as each sets XDG folders of its own; a program's folders stay put.
extern "C" const char* __lsan_default_suppressions() {
    // Its frames carry no frame pointers: the library is what a stack shows of it.
    return "leak:libgio-2.0.so\n";
}

ovtest::TestEnvironmentOptions ovtest::testEnvironmentOptions() { return {.name = "ovtest-platform", .mainThread = true}; }
