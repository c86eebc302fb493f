//===- OVMediaManagerInternal.h - the load machinery of every media manager ---*- C++ -*-===//
//
// The one implementation of OVMediaManager's load operations in the process: a request
// starts a detached load worker, requests during a load fold into one queued request,
// an unload runs on a worker of its own. Every call into a manager goes through its
// virtual operations, so a manager's overrides run.
//
// Owns: no state of any manager; only the short locks that make each manager's flag
// transitions whole. Threads: any; each worker keeps its manager alive until it ends.
//===----------------------------------------------------------------------------===//
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string_view>

#include "host/OVMediaManager.h"

class OVMediaManagerInternal final : public OVLoadMachinery {
public:
    bool loadData(OVMediaManager& manager) const override;
    bool reloadData(OVMediaManager& manager) const override;
    bool _loadData(OVMediaManager& manager) const override;
    void _loadDataIfNeeded(OVMediaManager& manager) const override;
    void cancelLoadData(OVMediaManager& manager) const override;
    void unloadData(OVMediaManager& manager) const override;
    void _loadDataThreaded(OVMediaManager& manager) const override;
    void _unloadDataThreaded(OVMediaManager& manager) const override;
    void _performLoadData(OVMediaManager& manager) const override;
    OVMediaGroupPtr performLoadData(OVMediaManager& manager) const override;
    void lockLoadData(OVMediaManager& manager) const override;
    void unlockLoadData(OVMediaManager& manager) const override;
    bool isLoadingDisabled(const OVMediaManager& manager) const override;
    OVImagePtr iconNamed(const OVMediaManager& manager, std::string_view name) const override;
    void _privateInit(OVMediaManager& manager) const override;
    void _privateDealloc(OVMediaManager& manager) const override;

private:
    /// The lock that makes one manager's check-then-change of its load flags whole.
    /// Recursive: _loadData calls cancelLoadData, and a worker's end calls _loadData.
    [[nodiscard]] std::recursive_mutex& flagLock(const OVMediaManager& manager) const;
    /// Ends a load worker after a failure: logs it, closes the batch, clears loading.
    void endFailedLoad(OVMediaManager& manager, bool batchOpen, std::string_view description) const;

    // Striped by manager address: the machinery keeps nothing per manager, so there is
    // nothing to forget when a manager goes.
    static constexpr std::size_t kFlagLockCount = 64;
    mutable std::array<std::recursive_mutex, kFlagLockCount> _flagLocks;
};

/// The process's machinery, for OVMediaManager::installLoadMachinery (the plug-in's
/// factory and the tests' mains install it).
[[nodiscard]] const OVLoadMachinery& OVMediaManagerInternalMachinery();
