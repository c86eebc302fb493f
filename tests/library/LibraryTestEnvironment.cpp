//===- LibraryTestEnvironment.cpp - the library model's tests: the plug-in's load machinery ---*- C++ -*-===//
#include "TestEnvironment.h"
#include "core/OVMediaManagerInternal.h"
#include "host/OVMediaManager.h"

ovtest::TestEnvironmentOptions ovtest::testEnvironmentOptions() {
    return {.name = "ovlibrary",
            .mainThread = true,
            .setUp = [](const TestEnvironment&) {
                OVMediaManager::installLoadMachinery(&OVMediaManagerInternalMachinery());
            }};
}
