//===- LoadingTestEnvironment.cpp - the loading tests' process: counting machinery, no artwork library ---*- C++ -*-===//
//
// The process gets its load machinery and a recording path watcher in place of the real
// one; the artwork library is looked for where there is none.
//===----------------------------------------------------------------------------===//
#include <stdlib.h>

#include "LoadingTestSetup.h"
#include "TestEnvironment.h"
#include "core/OVMediaManagerInternal.h"
#include "host/OVMediaManager.h"
#include "host/OVPathWatcher.h"

ovtest::TestEnvironmentOptions ovtest::testEnvironmentOptions() {
    return {.name = "ovloading",
            .mainThread = true,
            .setUp = [](const TestEnvironment& environment) {
                ::setenv("OV_MELVANO_ACCESS_FRAMEWORK", (environment.root() + "/NoSuchAccess.framework/").c_str(), 1);
                OVMediaManager::installLoadMachinery(&countingMachinery());
                OVPathWatcher::setSharedPathWatcher(recordingWatcher());
            }};
}
