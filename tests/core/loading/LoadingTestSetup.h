//===- LoadingTestSetup.h - what the loading tests' main sets up ---*- C++ -*-===//
//
// Owns: nothing (the process keeps the watcher). Threads: the test thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <memory>

#include "CountingMachinery.h"
#include "RecordingPathWatcher.h"
#include "core/OVMediaManagerInternal.h"

/// The shared path watcher of the test process, installed by main.
inline std::shared_ptr<ovtest::RecordingPathWatcher>& recordingWatcher() {
    static auto* watcher =
        new std::shared_ptr<ovtest::RecordingPathWatcher>(std::make_shared<ovtest::RecordingPathWatcher>());
    return *watcher;
}

/// The process's load machinery, counting the workers; main installs it.
inline ovtest::CountingMachinery& countingMachinery() {
    static auto* machinery = new ovtest::CountingMachinery(OVMediaManagerInternalMachinery());
    return *machinery;
}
