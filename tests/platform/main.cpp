//===- main.cpp - the platform tests' entry point ---*- C++ -*-===//
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/RunLoop.h"

int main(int argc, char** argv) {
    // The test thread drives the main run loop.
    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();
    ::testing::InitGoogleTest(&argc, argv);
    const ovtest::PrivateHome home;
    return RUN_ALL_TESTS();
}
