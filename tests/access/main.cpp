//===- main.cpp - the artwork library tests' process: private preferences ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestFiles.h"
#include "platform/services/Preferences.h"

// Runs the tests with a private home and a temporary preferences folder, set through both the
// environment and the standard store before the first test starts. Both folders are locals of
// main, so they outlive the run.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const ovtest::PrivateHome home;
    ovtest::TempFolder preferences("ovtest_access_prefs");
    ::setenv("OV_PREFERENCES_DIR", preferences.path().c_str(), 1);
    ov::platform::PreferencesStore::standard().setFolder(preferences.path());
    ov::platform::PreferencesStore::standard().setApplicationDomain("org.ovbrowse.accesstest");
    return RUN_ALL_TESTS();
}
