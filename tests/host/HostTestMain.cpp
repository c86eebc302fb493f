//===- HostTestMain.cpp - the host tests' process set-up ---*- C++ -*-===//
//
// Before anything reads them: a private home folder with the preferences inside it, and
// a log threshold from the environment. Then the one load machinery of the process.
//===----------------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <stdlib.h>

#include "HostTestSetup.h"
#include "RecordingMachinery.h"
#include "TestFolder.h"
#include "host/OVLog.h"
#include "platform/system/RunLoop.h"

HostTestSetup gHostTestSetup;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TestFolder home;
    gHostTestSetup.home = home.path();
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("OV_PREFERENCES_DIR", (home.path() + "/prefs").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("OV_LOG_LEVEL", "7", 1);
    gHostTestSetup.thresholdAtStart = OVLogThreshold();
    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();
    OVMediaManager::installLoadMachinery(&RecordingMachinery::instance());
    return RUN_ALL_TESTS();
}
