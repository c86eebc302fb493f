//===- AccessTestEnvironment.cpp - the artwork library tests' process: private preferences ---*- C++ -*-===//
#include "TestEnvironment.h"
#include "platform/services/Preferences.h"

// Names the test process and its preferences domain, and its setup points the standard preferences
// store at the environment's own folder, so values the tests set go there.
ovtest::TestEnvironmentOptions ovtest::testEnvironmentOptions() {
    return {.name = "ovtest_access",
            .preferencesDomain = "org.ovbrowse.accesstest",
            .setUp = [](const TestEnvironment& environment) {
                ov::platform::PreferencesStore::standard().setFolder(environment.preferences());
            }};
}
