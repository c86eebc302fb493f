//===- RecordingMachinery.h - a load machinery that records what reaches it ---*- C++ -*-===//
//
// Owns: the record of calls. Threads: any; a lock guards the record.
//===----------------------------------------------------------------------------===//
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/OVMediaManager.h"

// Answers load calls without loading: the overrides note an operation name and the manager's
// address in one list, then return a fixed answer where one is due. A test drives a manager,
// drains the list with take() and compares the pairs in order. The list belongs to the single
// instance(), so calls left undrained by one test turn up in the next test's take(). The overrides
// are const, hence the mutable list and lock.
class RecordingMachinery final : public OVLoadMachinery {
public:
    /// The one machinery of the test process (installed by the test main).
    static RecordingMachinery& instance() {
        static RecordingMachinery machinery;
        return machinery;
    }

    /// Each call as (operation, manager), oldest first; clears the record.
    std::vector<std::pair<std::string, const OVMediaManager*>> take() {
        std::lock_guard guard(_lock);
        // Swapping in an empty vector under the lock puts a call noted at the same moment either
        // in this result or in the next one, not in both.
        return std::exchange(_calls, {});
    }

    /// What performLoadData hands back.
    OVMediaGroupPtr loadedRoot = std::make_shared<OVMediaGroup>(&OVMelvanoRootGroupTypeIdentifier);

    // The comma operator runs note first and makes true the returned value.
    bool loadData(OVMediaManager& m) const override { return note("loadData", m), true; }
    bool reloadData(OVMediaManager& m) const override { return note("reloadData", m), true; }
    bool _loadData(OVMediaManager& m) const override { return note("_loadData", m), true; }
    void _loadDataIfNeeded(OVMediaManager& m) const override { note("_loadDataIfNeeded", m); }
    void cancelLoadData(OVMediaManager& m) const override { note("cancelLoadData", m); }
    void unloadData(OVMediaManager& m) const override { note("unloadData", m); }
    void _loadDataThreaded(OVMediaManager& m) const override { note("_loadDataThreaded", m); }
    void _unloadDataThreaded(OVMediaManager& m) const override { note("_unloadDataThreaded", m); }
    void _performLoadData(OVMediaManager& m) const override { note("_performLoadData", m); }
    OVMediaGroupPtr performLoadData(OVMediaManager& m) const override { return note("performLoadData", m), loadedRoot; }
    void lockLoadData(OVMediaManager& m) const override { note("lockLoadData", m); }
    void unlockLoadData(OVMediaManager& m) const override { note("unlockLoadData", m); }
    bool isLoadingDisabled(const OVMediaManager& m) const override { return note("isLoadingDisabled", m), true; }
    OVImagePtr iconNamed(const OVMediaManager& m, std::string_view name) const override {
        // The name becomes part of the operation: asking for "play" is recorded as
        // "iconNamed:play".
        note("iconNamed:" + std::string(name), m);
        return std::make_shared<ov::platform::Image>(std::string(name), nullptr);
    }
    void _privateInit(OVMediaManager& m) const override { note("_privateInit", m); }
    void _privateDealloc(OVMediaManager& m) const override { note("_privateDealloc", m); }

private:
    void note(std::string operation, const OVMediaManager& manager) const {
        std::lock_guard guard(_lock);
        // Just the address is kept, which does not hold the manager alive: compare it, but do not
        // dereference it once the manager may be gone.
        _calls.emplace_back(std::move(operation), &manager);
    }
    mutable std::mutex _lock;
    mutable std::vector<std::pair<std::string, const OVMediaManager*>> _calls;
};
