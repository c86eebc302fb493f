//===- TestMain.cpp - the C++ test programs' entry point ---*- C++ -*-===//
#include <gtest/gtest.h>

#include "TestEnvironment.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new ovtest::TestEnvironment(ovtest::testEnvironmentOptions()));
    return RUN_ALL_TESTS();
}
