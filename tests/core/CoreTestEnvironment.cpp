//===- CoreTestEnvironment.cpp - the core tests' process: the machinery, a recording watcher ---*- C++ -*-===//
#include "CoreTestSupport.h"
#include "TestEnvironment.h"
#include "core/OVMediaManagerInternal.h"

ovtest::TestEnvironmentOptions ovtest::testEnvironmentOptions() {
    return {.name = "ovtest-core",
            .mainThread = true,
            .preferencesDomain = coretest::kApplicationDomain,
            .setUp = [](const TestEnvironment&) {
                OVMediaManager::installLoadMachinery(&coretest::machinery());
                coretest::installRecordingWatcher();
            }};
}
