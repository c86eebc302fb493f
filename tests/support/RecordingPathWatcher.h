//===- RecordingPathWatcher.h - a path watcher that records every call ---*- C++ -*-===//
//
// Stands in for the process's watcher: it watches nothing, keeps every call in order
// and hands events to observers only when a test asks (deliver), on the caller's thread.
//
// Owns: the record and its watch table; observers are plain references, as with the
// real watcher. Threads: any; a lock guards the record, never held while an observer runs.
//===----------------------------------------------------------------------------===//
#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/OVPathWatcher.h"

namespace ovtest {

struct WatcherCall {
    std::string op;  // watch, remove, refresh, removeAll, refreshAll
    OVOptionalPath path;
    const OVPathWatcherObserver* observer = nullptr;

    friend bool operator==(const WatcherCall&, const WatcherCall&) = default;
    friend std::ostream& operator<<(std::ostream& out, const WatcherCall& call) {
        out << call.op;
        if (call.op == "watch" || call.op == "remove" || call.op == "refresh")
            out << "(" << (call.path ? "\"" + *call.path + "\"" : std::string("none")) << ")";
        return out;
    }
};

class RecordingPathWatcher final : public OVPathWatcher {
public:
    void watchPath(const OVOptionalPath& path, OVPathWatcherObserver* observer) override {
        std::lock_guard guard(_lock);
        _calls.push_back({"watch", path, observer});
        _watches.emplace_back(path, observer);
    }
    void removePath(const OVOptionalPath& path, OVPathWatcherObserver* observer) override {
        std::lock_guard guard(_lock);
        _calls.push_back({"remove", path, observer});
        std::erase(_watches, std::pair(path, observer));
    }
    void refreshPath(const OVOptionalPath& path, OVPathWatcherObserver* observer) override {
        std::lock_guard guard(_lock);
        _calls.push_back({"refresh", path, observer});
    }
    void removeAllPaths(OVPathWatcherObserver* observer) override {
        std::lock_guard guard(_lock);
        _calls.push_back({"removeAll", std::nullopt, observer});
        std::erase_if(_watches, [&](const auto& watch) { return watch.second == observer; });
    }
    void refreshAllPaths(OVPathWatcherObserver* observer) override {
        std::lock_guard guard(_lock);
        _calls.push_back({"refreshAll", std::nullopt, observer});
    }

    /// Every call so far, oldest first; the record starts again empty.
    std::vector<WatcherCall> take() {
        std::lock_guard guard(_lock);
        return std::exchange(_calls, {});
    }

    /// The paths observer watches now, in the order they were registered (repeats kept).
    std::vector<OVOptionalPath> watchedPaths(const OVPathWatcherObserver* observer) const {
        std::lock_guard guard(_lock);
        std::vector<OVOptionalPath> paths;
        for (const auto& [path, who] : _watches)
            if (who == observer) paths.push_back(path);
        return paths;
    }

    /// Reports a change of path to observer now, whether or not it watches the path.
    void deliver(const std::string& path, std::uint64_t flags, OVPathWatcherObserver* observer) {
        observer->watchedPathChanged(path, flags);
    }

    /// Reports a change of path to every observer that watches it now.
    void deliver(const std::string& path, std::uint64_t flags) {
        std::vector<OVPathWatcherObserver*> observers;
        {
            std::lock_guard guard(_lock);
            for (const auto& [watched, who] : _watches)
                if (watched == path && std::find(observers.begin(), observers.end(), who) == observers.end())
                    observers.push_back(who);
        }
        for (OVPathWatcherObserver* observer : observers) observer->watchedPathChanged(path, flags);
    }

private:
    mutable std::mutex _lock;
    std::vector<WatcherCall> _calls;
    std::vector<std::pair<OVOptionalPath, OVPathWatcherObserver*>> _watches;
};

}  // namespace ovtest
