//===- LoadingTestMain.cpp - the loading tests' process set-up ---*- C++ -*-===//
//
// Before anything reads the environment: a private preferences folder and no artwork
// library. Then the test thread becomes the main thread, the process gets its load
// machinery and a recording path watcher in place of the real one.
//===----------------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <stdlib.h>

#include "LoadingTestSetup.h"
#include "TestFiles.h"
#include "core/OVMediaManagerInternal.h"
#include "host/OVMediaManager.h"
#include "host/OVPathWatcher.h"
#include "platform/system/RunLoop.h"

int main(int argc, char** argv) {
    ovtest::TempFolder preferences("ovloading-prefs");
    ::setenv("OV_PREFERENCES_DIR", preferences.path().c_str(), 1);
    ::setenv("OV_MELVANO_ACCESS_FRAMEWORK", (preferences / "NoSuchAccess.framework/").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();
    OVMediaManager::installLoadMachinery(&countingMachinery());
    OVPathWatcher::setSharedPathWatcher(recordingWatcher());
    return RUN_ALL_TESTS();
}
