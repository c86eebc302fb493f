//===- HostTestEnvironment.cpp - the host tests' process: a log threshold, the load machinery ---*- C++ -*-===//
#include <stdlib.h>

#include "HostTestSetup.h"
#include "RecordingMachinery.h"
#include "TestEnvironment.h"
#include "host/OVLog.h"

// Defines the host tests' shared record and the options for their process, whose set-up fills that
// record and installs the recording load machinery.
HostTestSetup gHostTestSetup;

ovtest::TestEnvironmentOptions ovtest::testEnvironmentOptions() {
    return {.name = "ovtest-host",
            .mainThread = true,
            .setUp = [](const TestEnvironment& environment) {
                gHostTestSetup.preferences = environment.preferences();
                ::setenv("OV_LOG_LEVEL", "7", 1);
                // Read after the variable is set, since a test expects 7 here.
                gHostTestSetup.thresholdAtStart = OVLogThreshold();
                OVMediaManager::installLoadMachinery(&RecordingMachinery::instance());
            }};
}
