//===- HostTestSetup.h - what the host tests' main set up ---*- C++ -*-===//
//
// Owns: texts. Threads: written by main before the tests run, read-only after.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>

struct HostTestSetup {
    std::string preferences;   // $OV_PREFERENCES_DIR of the process
    int thresholdAtStart = 0;  // OVLogThreshold() with OV_LOG_LEVEL=7
};

extern HostTestSetup gHostTestSetup;
