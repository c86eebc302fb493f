//===- StopRequests.h - SIGINT, SIGTERM and a closed standard output, as one flag ---*- C++ -*-===//
//
// Make it first thing in a command, before any thread starts: it takes back the default
// action of SIGINT and SIGTERM (a shell may have started us with SIGINT ignored) and
// blocks both in the calling thread, so that every thread started later inherits the
// mask and the signals arrive only through its signalfd. A thread of its own polls that, and
// standard output for a closed reader, sets the flag and wakes the main run loop.
//
// Owns: its thread and descriptors. Threads: the flag may be read from any thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Expected.h"

#include <atomic>
#include <string>
#include <thread>

namespace ov::app::browse {

class StopRequests {
public:
    StopRequests();
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    /// An error when the signals could not be routed; the command then stops only by the
    /// default actions.
    ov::platform::Expected<void> start();
    [[nodiscard]] bool stopRequested() const noexcept { return _stop.load(); }

private:
    void run();

    std::atomic<bool> _stop{false};
    int _signalFd = -1;
    int _quitFd = -1;  // an eventfd that ends the thread
    bool _masked = false;
    std::thread _thread;
};

}  // namespace ov::app::browse
