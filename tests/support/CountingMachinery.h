//===- CountingMachinery.h - the process's load machinery, with its workers counted ---*- C++ -*-===//
//
// Tests of a plug-in object cannot subclass it; they see whether a load or unload worker
// ran by installing this in front of the real machinery, which every manager's load
// operations then go through.
//
// Owns: nothing of the machinery it forwards to (which lives as long as the process).
// Threads: any; the counts are under a short lock.
//===----------------------------------------------------------------------------===//
#pragma once

#include <map>
#include <mutex>

#include "host/OVMediaManager.h"

namespace ovtest {

class CountingMachinery final : public OVLoadMachinery {
public:
    explicit CountingMachinery(const OVLoadMachinery& inner) : _inner(inner) {}

    /// Counts are by address, which a manager made later may reuse: compare before/after.
    /// Load workers started for manager (counted first thing, so a test that sees the
    /// manager idle again after a request sees the count too), and unload workers ended.
    [[nodiscard]] int loadsStarted(const OVMediaManager* manager) const { return count(_loads, manager); }
    [[nodiscard]] int unloadsEnded(const OVMediaManager* manager) const { return count(_unloads, manager); }

    bool loadData(OVMediaManager& m) const override { return _inner.loadData(m); }
    bool reloadData(OVMediaManager& m) const override { return _inner.reloadData(m); }
    bool _loadData(OVMediaManager& m) const override { return _inner._loadData(m); }
    void _loadDataIfNeeded(OVMediaManager& m) const override { _inner._loadDataIfNeeded(m); }
    void cancelLoadData(OVMediaManager& m) const override { _inner.cancelLoadData(m); }
    void unloadData(OVMediaManager& m) const override { _inner.unloadData(m); }
    void _loadDataThreaded(OVMediaManager& m) const override {
        add(_loads, &m);
        _inner._loadDataThreaded(m);
    }
    void _unloadDataThreaded(OVMediaManager& m) const override {
        _inner._unloadDataThreaded(m);
        add(_unloads, &m);
    }
    void _performLoadData(OVMediaManager& m) const override { _inner._performLoadData(m); }
    OVMediaGroupPtr performLoadData(OVMediaManager& m) const override { return _inner.performLoadData(m); }
    void lockLoadData(OVMediaManager& m) const override { _inner.lockLoadData(m); }
    void unlockLoadData(OVMediaManager& m) const override { _inner.unlockLoadData(m); }
    bool isLoadingDisabled(const OVMediaManager& m) const override { return _inner.isLoadingDisabled(m); }
    OVImagePtr iconNamed(const OVMediaManager& m, std::string_view name) const override {
        return _inner.iconNamed(m, name);
    }
    void _privateInit(OVMediaManager& m) const override { _inner._privateInit(m); }
    void _privateDealloc(OVMediaManager& m) const override { _inner._privateDealloc(m); }

private:
    using Counts = std::map<const OVMediaManager*, int>;
    void add(Counts& counts, const OVMediaManager* manager) const {
        std::lock_guard guard(_lock);
        ++counts[manager];
    }
    int count(const Counts& counts, const OVMediaManager* manager) const {
        std::lock_guard guard(_lock);
        const auto it = counts.find(manager);
        return it == counts.end() ? 0 : it->second;
    }

    const OVLoadMachinery& _inner;
    mutable std::mutex _lock;
    mutable Counts _loads, _unloads;
};

}  // namespace ovtest
