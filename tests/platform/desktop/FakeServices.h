//===- FakeServices.h - a file manager, media players and an application on the test bus ---*- C++ -*-===//
//
// Each fake owns a connection to the private bus, takes its well-known name, and answers
// on a thread of its own; it records every method call it receives, so that a test can
// compare them with exactly what it expects. Calls are synchronous: once the caller has
// its answer, the call is recorded.
//
// Owns: the connection and the thread (stopped and joined in the destructor).
// Threads: the service thread answers; calls() may be read from any thread (a short lock).
//===----------------------------------------------------------------------------===//
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sd_bus;
struct sd_bus_slot;
struct sd_bus_vtable;

namespace desktoptest {

class FakeService {
public:
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    [[nodiscard]] std::vector<std::string> calls() const;
    /// False when the connection or the name could not be had.
    [[nodiscard]] bool ready() const noexcept { return _ready; }

    void record(std::string call);
    /// Waits until a call has been recorded, at most limit; false when none came.
    [[nodiscard]] bool waitForCall(std::chrono::milliseconds limit) const;
    /// Properties that the vtable's getters read.
    std::string identity, desktopEntry;
    bool canRaise = true;

protected:
    FakeService() = default;
    /// Connects, serves vtable at path under interface, takes name, starts answering.
    void start(const std::string& name, const std::string& path, const std::string& interface,
               const sd_bus_vtable* vtable);

private:
    void serve();
    sd_bus* _bus = nullptr;
    sd_bus_slot* _slot = nullptr;
    int _stop = -1;  // an eventfd
    bool _ready = false;
    std::thread _thread;
    mutable std::mutex _lock;
    mutable std::condition_variable _called;
    std::vector<std::string> _calls;
};

/// org.freedesktop.FileManager1: records "ShowItems [URI, ...] 'startup'".
class FakeFileManager final : public FakeService {
public:
    FakeFileManager();
};

/// An MPRIS player under org.mpris.MediaPlayer2.SUFFIX: records "Raise" (and any other
/// method of the interface by name).
class FakeMprisPlayer final : public FakeService {
public:
    FakeMprisPlayer(const std::string& suffix, std::string identity, std::string desktopEntry = "",
                    bool canRaise = true);
};

/// A D-Bus activatable application: records "Activate" and "Open [URI, ...]".
class FakeApplication final : public FakeService {
public:
    FakeApplication(const std::string& busName, const std::string& objectPath);
};

}  // namespace desktoptest
