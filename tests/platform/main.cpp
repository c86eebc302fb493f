//===- main.cpp - the platform tests' entry point ---*- C++ -*-===//
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/system/RunLoop.h"

// GLib's MIME database drops what it held when it is pointed at other folders, which the
// thumbnail tests do as each sets XDG folders of its own; a program's folders stay put.
extern "C" const char* __lsan_default_suppressions() {
    // Its frames carry no frame pointers: the library is what a stack shows of it.
    return "leak:libgio-2.0.so\n";
}

int main(int argc, char** argv) {
    // The test thread drives the main run loop.
    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();
    ::testing::InitGoogleTest(&argc, argv);
    const ovtest::PrivateHome home;
    return RUN_ALL_TESTS();
}
