//===- RunLoop.cpp - the main thread's run loop ---*- C++ -*-===//
#include "platform/system/RunLoop.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <future>
#include <memory>

namespace ov::platform {

MainRunLoop& MainRunLoop::standard() {
    // Never destroyed: detached workers may hand work to the loop while the process exits.
    static MainRunLoop* loop = new MainRunLoop();
    return *loop;
}

MainRunLoop::MainRunLoop()
    : _mainThread(std::this_thread::get_id()), _wakeDescriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void MainRunLoop::signalDescriptor() const noexcept {
    if (_wakeDescriptor < 0) return;
    const std::uint64_t one = 1;
    // A full counter (EAGAIN) is still readable: nothing is lost by ignoring the result.
    [[maybe_unused]] ssize_t written = ::write(_wakeDescriptor, &one, sizeof one);
}

void MainRunLoop::clearDescriptor() const noexcept {
    if (_wakeDescriptor < 0) return;
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t got = ::read(_wakeDescriptor, &count, sizeof count);
}

void MainRunLoop::markCurrentThreadAsMain() {
    std::lock_guard lock(_lock);
    _mainThread = std::this_thread::get_id();
}

bool MainRunLoop::isMainThread() const {
    std::lock_guard lock(_lock);
    return _mainThread == std::this_thread::get_id();
}

void MainRunLoop::perform(std::function<void()> fn) {
    {
        std::lock_guard lock(_lock);
        _queue.push_back(std::move(fn));
    }
    _changed.notify_all();
    signalDescriptor();
}

void MainRunLoop::performAndWait(const std::function<void()>& fn) {
    if (isMainThread()) {
        fn();
        return;
    }
    // The caller waits below, so fn outlives the queued work; the promise is shared because
    // the main thread is still inside set_value when the caller may already have returned.
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> finished = ran->get_future();
    perform([&fn, ran] {
        try {
            fn();
            ran->set_value();
        } catch (...) {
            ran->set_exception(std::current_exception());
        }
    });
    finished.get();
}

bool MainRunLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    // A limit of "forever" must not overflow the deadline.
    constexpr auto longest = std::chrono::hours(24 * 365 * 100);
    if (limit > longest) limit = std::chrono::duration_cast<std::chrono::milliseconds>(longest);
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // The wakeup count is taken before done() is asked, so that a wakeUp() that comes
        // after a negative answer is never missed.
        unsigned long seen = 0;
        {
            std::lock_guard lock(_lock);
            seen = _wakeups;
        }
        if (done()) return true;
        std::function<void()> work;
        {
            std::unique_lock lock(_lock);
            const bool woken = _changed.wait_until(lock, deadline, [&] { return !_queue.empty() || _wakeups != seen; });
            if (!woken) break;
            if (!_queue.empty()) {
                work = std::move(_queue.front());
                _queue.pop_front();
            }
        }
        if (work) work();
    }
    return done();
}

void MainRunLoop::runPending() {
    // Cleared before the queue is taken: work queued after this signals again, so an
    // embedder's loop never sleeps on queued work.
    clearDescriptor();
    std::deque<std::function<void()>> pending;
    {
        std::lock_guard lock(_lock);
        pending.swap(_queue);
    }
    for (auto& work : pending) work();
}

void MainRunLoop::wakeUp() {
    {
        std::lock_guard lock(_lock);
        ++_wakeups;
    }
    _changed.notify_all();
    signalDescriptor();
}

}  // namespace ov::platform
