//===- RecordingObserver.h - a path-watcher observer that tests wait on ---*- C++ -*-===//
//
// Owns: its reports and hook; removes its watches when it goes. Threads: reports arrive on the watcher's thread; the
// accessors and waits from any thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/OVPathWatcher.h"

namespace ovtest {

struct WatchReport {
    std::string path;
    std::uint64_t flags;
};

/// Removes its watches from watcher (when given) as it goes, as every observer must.
class RecordingObserver final : public OVPathWatcherObserver {
public:
    explicit RecordingObserver(OVPathWatcher* watcher = nullptr) : _watcher(watcher) {}
    ~RecordingObserver() {
        if (_watcher) _watcher->removeAllPaths(this);
    }
    RecordingObserver(const RecordingObserver&) = delete;
    RecordingObserver& operator=(const RecordingObserver&) = delete;

    using Hook = std::function<void(const std::string& path, std::uint64_t flags)>;

    /// Runs inside each report, before it is recorded.
    void setHook(Hook hook) {
        std::lock_guard lock(_lock);
        _hook = std::move(hook);
    }

    void watchedPathChanged(const std::string& path, std::uint64_t flags) override {
        Hook hook;
        {
            std::lock_guard lock(_lock);
            hook = _hook;
        }
        if (hook) hook(path, flags);
        // Notified under the lock: a waiter may destroy this object as soon as it sees the
        // report, and a report need not be followed by any call that orders the two.
        std::lock_guard lock(_lock);
        _reports.push_back({path, flags});
        _changed.notify_all();
    }

    [[nodiscard]] std::vector<WatchReport> reports() const {
        std::lock_guard lock(_lock);
        return _reports;
    }

    [[nodiscard]] std::vector<WatchReport> reportsFor(const std::string& path) const {
        std::vector<WatchReport> result;
        for (auto& report : reports())
            if (report.path == path) result.push_back(report);
        return result;
    }

    /// Waits until path has had count reports in all, or the limit passed.
    bool waitForReports(const std::string& path, std::size_t count,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(_lock);
        return _changed.wait_for(lock, limit, [&] {
            std::size_t seen = 0;
            for (auto& report : _reports) seen += report.path == path;
            return seen >= count;
        });
    }

    void clear() {
        std::lock_guard lock(_lock);
        _reports.clear();
    }

private:
    OVPathWatcher* _watcher;
    mutable std::mutex _lock;
    std::condition_variable _changed;
    std::vector<WatchReport> _reports;
    Hook _hook;
};

}  // namespace ovtest
