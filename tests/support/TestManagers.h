//===- TestManagers.h - a controllable manager and waiting without sleeps ---*- C++ -*-===//
//
// TestManager is "a manager of another library": it overrides only what a manager
// supplies (performLoadData, canLoadData), so it loads through the process's machinery.
// Its loads can be held at a gate, made to fail, and made to return a new root, the
// current root or none. Every change a test may wait for wakes the main run loop, so
// waitFor (which drives that loop on the test thread) needs no polling.
//
// Owns: its gate and counters. Threads: tests on the main thread, loads on workers;
// every field is atomic or under the gate's lock.
//===----------------------------------------------------------------------------===//
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "host/OVConstants.h"
#include "host/OVMediaGroup.h"
#include "host/OVMediaManager.h"
#include "platform/system/Exception.h"
#include "platform/system/RunLoop.h"
#include "platform/system/Threads.h"

namespace ovtest {

inline constexpr std::chrono::milliseconds kWaitLimit{10'000};

/// The load state a machinery drives, set by a test to put a manager in a state a load
/// would leave it in.
struct LoadState : OVLoadMachinery {
    using OVLoadMachinery::setCancelLoadData;
    using OVLoadMachinery::setLoadDataQueued;
    using OVLoadMachinery::setLoading;
};

/// Drives the main run loop until done() holds or ten seconds pass; done()'s last value.
inline bool waitFor(const std::function<bool()>& done) {
    return ov::platform::MainRunLoop::standard().runUntil(done, kWaitLimit);
}

/// Waits until nothing keeps the object alive any more: the load and unload workers
/// wake the main loop as they drop their reference.
template <typename T>
bool waitUntilGone(const std::weak_ptr<T>& object) {
    return waitFor([&] { return object.expired(); });
}

/// A gate that stays shut until opened, then lets everyone through.
class Gate {
public:
    void open() {
        {
            std::lock_guard guard(_lock);
            _open = true;
        }
        _changed.notify_all();
    }
    void wait() {
        std::unique_lock guard(_lock);
        _changed.wait(guard, [&] { return _open; });
    }

private:
    std::mutex _lock;
    std::condition_variable _changed;
    bool _open = false;
};

/// A manager that counts the host's bookkeeping calls the machinery makes on it.
class CountingManager : public OVMediaManager {
public:
    [[nodiscard]] int rootChecks() const noexcept { return _rootChecks.load(); }
    [[nodiscard]] bool lastRootCheckKeptCurrent() const noexcept { return _lastRootCheckKeptCurrent.load(); }
    [[nodiscard]] int rootPublications() const noexcept { return _rootPublications.load(); }
    [[nodiscard]] int setLoadedCount() const noexcept { return _setLoadedCount.load(); }

    // Counted after the host's step, so that a test that sees the count sees its effect.
    void checkAndCreateRootMediaGroup(bool keepCurrent) override {
        OVMediaManager::checkAndCreateRootMediaGroup(keepCurrent);
        _lastRootCheckKeptCurrent.store(keepCurrent);
        _rootChecks.fetch_add(1);
    }
    void setRootMediaGroup(OVMediaGroupPtr root) override {
        OVMediaManager::setRootMediaGroup(std::move(root));
        // Counted once published: a test that waits for the count then reads the root.
        _rootPublications.fetch_add(1);
        wakeUp();
    }
    void setLoaded() override {
        OVMediaManager::setLoaded();
        _setLoadedCount.fetch_add(1);
    }

private:
    // A test waiting on a count drives the main loop: wake it once the count has moved.
    static void wakeUp() { ov::platform::MainRunLoop::standard().wakeUp(); }

    std::atomic<int> _rootChecks{0};
    std::atomic<bool> _lastRootCheckKeptCurrent{false};
    std::atomic<int> _rootPublications{0};
    std::atomic<int> _setLoadedCount{0};
};

class TestManager : public CountingManager {
public:
    enum class Result { NewRoot, CurrentRoot, None };

    /// What performLoadData hands back.
    std::atomic<Result> result{Result::NewRoot};
    /// When set, each load waits at the gate until the test opens it.
    std::atomic<bool> holdLoads{false};
    Gate gate;
    /// Loads left that throw the platform's exception.
    std::atomic<int> failures{0};
    /// Loads left that throw something other than the platform's exception.
    std::atomic<int> otherFailures{0};
    std::atomic<bool> canLoad{true};

    // performLoadData calls begun and ended (an ended call has returned or thrown).
    std::atomic<int> loadsBegun{0};
    std::atomic<int> loadsEnded{0};
    /// The worker's scheduling priority as the last load saw it.
    std::atomic<double> priorityInLoad{-1.0};
    /// The last root made by a load (NewRoot).
    OVMediaGroupPtr lastMadeRoot() const {
        std::lock_guard guard(_madeLock);
        return _lastMade;
    }

    OVMediaGroupPtr performLoadData() override {
        priorityInLoad.store(ov::platform::currentThreadPriority());
        loadsBegun.fetch_add(1);
        wake();
        if (holdLoads.load()) gate.wait();
        struct Ended {
            TestManager& manager;
            ~Ended() {
                manager.loadsEnded.fetch_add(1);
                manager.wake();
            }
        } ended{*this};
        int left = failures.load();
        while (left > 0 && !failures.compare_exchange_weak(left, left - 1)) {
        }
        if (left > 0) throw ov::platform::Exception("the library went away");
        if (otherFailures.fetch_sub(1) > 0) throw std::runtime_error("out of memory");
        otherFailures.store(0);
        switch (result.load()) {
        case Result::NewRoot: {
            auto root = std::make_shared<OVMediaGroup>(&OVMelvanoRootGroupTypeIdentifier);
            std::lock_guard guard(_madeLock);
            _lastMade = root;
            return root;
        }
        case Result::CurrentRoot: return rootMediaGroup();
        case Result::None: break;
        }
        return nullptr;
    }

    bool canLoadData() override { return canLoad.load(); }

    /// Idle: no worker running, nothing queued, and the given number of loads ended.
    [[nodiscard]] bool settledAfter(int loads) const {
        return loadsEnded.load() >= loads && !isLoading() && !_isLoadDataQueued();
    }

protected:
    static void wake() { ov::platform::MainRunLoop::standard().wakeUp(); }

private:
    mutable std::mutex _madeLock;
    OVMediaGroupPtr _lastMade;
};

/// A manager that overrides loadData, counting the calls that reach the override.
class CountingLoadManager final : public TestManager {
public:
    std::atomic<int> loadDataCalls{0};
    bool loadData() override {
        loadDataCalls.fetch_add(1);
        return TestManager::loadData();
    }
};

}  // namespace ovtest
