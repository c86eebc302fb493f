//===- RunLoop.h - the main thread's run loop ---*- C++ -*-===//
//
// Work handed to the main thread runs only while the main thread drives the loop. A
// program of our own drives it with runUntil; a program with an event loop of its own
// (GLib, Qt, poll) watches pollDescriptor() for reading and calls runPending() when it
// is readable, never blocking in between. The thread that first asks standard() is the
// main thread unless markCurrentThreadAsMain() says otherwise.
//
// Owns: the queued work and the descriptor. Threads: perform*/wakeUp/pollDescriptor from
// any thread; run* on the main thread only.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ov::platform {

class OV_PLATFORM_EXPORT MainRunLoop {
public:
    [[nodiscard]] static MainRunLoop& standard();

    void markCurrentThreadAsMain();
    [[nodiscard]] bool isMainThread() const;

    /// Queues fn for the main thread and returns at once.
    void perform(std::function<void()> fn);
    /// Runs fn on the main thread and waits until it has run; on the main thread it runs
    /// at once. The main thread must therefore never wait for the caller.
    void performAndWait(const std::function<void()>& fn);

    /// Runs queued work until done() is true (checked after each piece of work and each
    /// wakeUp) or the time limit passes; returns done()'s last value.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    /// Runs what is queued now, without waiting; work queued meanwhile waits for the next
    /// call (the descriptor is readable again by then).
    void runPending();
    /// Makes runUntil look at its condition again (call after changing what it tests);
    /// the descriptor becomes readable too, so that an embedder's loop looks again.
    void wakeUp();

    /// A descriptor (an eventfd) that is readable while work is queued or after a
    /// wakeUp; runPending() clears it. For an embedder's event loop to watch: never read,
    /// write or close it. -1 when the system gave none (then only runUntil drives the loop).
    [[nodiscard]] int pollDescriptor() const noexcept { return _wakeDescriptor; }

private:
    MainRunLoop();
    void signalDescriptor() const noexcept;
    void clearDescriptor() const noexcept;
    mutable std::mutex _lock;
    std::condition_variable _changed;
    std::deque<std::function<void()>> _queue;
    std::thread::id _mainThread;
    unsigned long _wakeups = 0;
    int _wakeDescriptor = -1;
};

}  // namespace ov::platform
