//===- PrivateSessionBus.h - a session bus of the test's own ---*- C++ -*-===//
//
// Starts "dbus-daemon --session --print-address" and points $DBUS_SESSION_BUS_ADDRESS at
// it, so that no test ever reaches the user's bus; the daemon is killed at the end.
//
// Owns: the daemon process. Threads: the test's main thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>

namespace desktoptest {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    /// Empty when the daemon could not be started.
    [[nodiscard]] const std::string& address() const noexcept { return _address; }

private:
    int _pid = -1;
    std::string _address;
};

}  // namespace desktoptest
