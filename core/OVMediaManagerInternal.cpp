//===- OVMediaManagerInternal.cpp - the load machinery of every media manager ---*- C++ -*-===//
#include "core/OVMediaManagerInternal.h"

#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "host/OVLog.h"
#include "host/OVMediaBrowserImageManager.h"
#include "host/OVPluginManager.h"
#include "platform/system/FreedMemory.h"
#include "platform/system/Exception.h"
#include "platform/system/RunLoop.h"
#include "platform/system/Threads.h"

namespace {

constexpr std::string_view kLoadFailure = "Error in _loadDataThreaded: %@";
constexpr std::string_view kUnloadFailure = "Error in _unloadDataThreaded: %@";

/// Runs body on a detached worker that keeps manager alive until it ends. The last act
/// of the worker drops that reference and wakes the main loop, so that a host waiting
/// for a manager to go looks again.
void startWorker(std::shared_ptr<OVMediaManager> manager, void (*body)(OVMediaManager&)) {
    ov::platform::detachThread([self = std::move(manager), body]() mutable {
        body(*self);
        self.reset();
        ov::platform::MainRunLoop::standard().wakeUp();
    });
}

}  // namespace

std::recursive_mutex& OVMediaManagerInternal::flagLock(const OVMediaManager& manager) const {
    const std::size_t index = std::hash<const void*>{}(&manager) % kFlagLockCount;
    return _flagLocks[index];
}

bool OVMediaManagerInternal::loadData(OVMediaManager& manager) const { return manager._loadData(); }

bool OVMediaManagerInternal::reloadData(OVMediaManager& manager) const { return manager.loadData(); }

bool OVMediaManagerInternal::_loadData(OVMediaManager& manager) const {
    if (manager.isLoadingDisabled()) return false;
    // Two requests, or a request and a worker's end, must not both find the manager idle:
    // the test and the change below are one step for every other caller.
    std::lock_guard guard(flagLock(manager));
    if (!manager.needsReload()) return false;
    if (manager.isLoading()) {
        if (manager._isLoadDataQueued()) return true;
        manager.cancelLoadData();
        setLoadDataQueued(manager, true);
        return true;
    }
    // Taken before the flags change: a manager nobody shares cannot have a worker.
    std::shared_ptr<OVMediaManager> self = manager.shared_from_this();
    manager.setNeedsReload(false);
    setLoading(manager, true);
    try {
        startWorker(std::move(self), [](OVMediaManager& m) { m._loadDataThreaded(); });
    } catch (const std::system_error& e) {
        // No worker will ever clear the flag: do it here, or the manager stays loading.
        // The content is as stale as before, so that the next request loads it.
        setLoading(manager, false);
        manager.setNeedsReload(true);
        OVLog(kLoadFailure, OVLogLevelFailure, &manager, e.what());
        return false;
    }
    return true;
}

void OVMediaManagerInternal::_loadDataIfNeeded(OVMediaManager& manager) const {
    manager.setNeedsReload(true);
    if (!manager.isAutoReloadEnabled()) return;
    if (!manager.didCreateLoadDataLock()) return;
    manager.loadData();
}

void OVMediaManagerInternal::cancelLoadData(OVMediaManager& manager) const {
    std::lock_guard guard(flagLock(manager));
    if (manager._isLoadDataQueued()) {
        manager.setNeedsReload(false);
        setLoadDataQueued(manager, false);
    }
    setCancelLoadData(manager, true);
}

void OVMediaManagerInternal::unloadData(OVMediaManager& manager) const {
    if (!manager.didCreateLoadDataLock()) return;
    try {
        startWorker(manager.shared_from_this(), [](OVMediaManager& m) { m._unloadDataThreaded(); });
    } catch (const std::system_error& e) {
        OVLog(kUnloadFailure, OVLogLevelFailure, &manager, e.what());
    }
}

void OVMediaManagerInternal::_loadDataThreaded(OVMediaManager& manager) const {
    // The worker's scope for temporary objects is this function's: whatever the load
    // made and the published tree does not keep is gone when it returns.
    bool batchOpen = false;
    try {
        ov::platform::setCurrentThreadPriority(manager.loadThreadPriority());
        manager.beginBatch();
        batchOpen = true;
        setCancelLoadData(manager, false);
        if (!manager.isCancelLoadData()) manager._performLoadData();
        // The load's temporaries and the tree it replaced are gone: the C library would
        // keep their pages for as long as the host runs.
        ov::platform::returnFreedMemory();
        manager.commitBatch();
        batchOpen = false;
        setCancelLoadData(manager, false);
        std::lock_guard guard(flagLock(manager));
        if (manager._isLoadDataQueued()) {
            setLoadDataQueued(manager, false);
            setLoading(manager, false);
            manager._loadData();
        } else {
            setLoading(manager, false);
        }
    } catch (const ov::platform::Exception& e) {
        endFailedLoad(manager, batchOpen, e.description());
    } catch (const std::bad_alloc&) {
        endFailedLoad(manager, batchOpen, "out of memory");
    } catch (const std::exception& e) {
        // Anything else (out of memory on a huge file) would end the host's process from a
        // detached thread: it ends this load the same way instead.
        endFailedLoad(manager, batchOpen, e.what());
    } catch (...) {
        endFailedLoad(manager, batchOpen, "unknown failure");
    }
}

void OVMediaManagerInternal::endFailedLoad(OVMediaManager& manager, bool batchOpen,
                                           std::string_view description) const {
    OVLog(kLoadFailure, OVLogLevelFailure, &manager, description);
    // A failed load still closes what it opened: an open batch would hold back every
    // later change notice, and batching would stay off for good.
    if (batchOpen) manager.commitBatch();
    manager.setCanBatch(true);
    std::lock_guard guard(flagLock(manager));
    setLoading(manager, false);
}

void OVMediaManagerInternal::_unloadDataThreaded(OVMediaManager& manager) const {
    try {
        manager.cancelLoadData();
        if (manager.didCreateLoadDataLock()) {
            manager.setRootMediaGroup(nullptr);
            manager.setNeedsReload(true);
        }
        setCancelLoadData(manager, false);
    } catch (const ov::platform::Exception& e) {
        OVLog(kUnloadFailure, OVLogLevelFailure, &manager, e.description());
    } catch (const std::exception& e) {
        OVLog(kUnloadFailure, OVLogLevelFailure, &manager, e.what());
    } catch (...) {
        OVLog(kUnloadFailure, OVLogLevelFailure, &manager, "unknown failure");
    }
}

void OVMediaManagerInternal::_performLoadData(OVMediaManager& manager) const {
    setCancelLoadData(manager, false);
    {
        // The nested scope: the previous root is held only while the new one is made.
        const OVMediaGroupPtr previous = manager.rootMediaGroup();
        manager.checkAndCreateRootMediaGroup(false);
        manager.setCanBatch(false);
        if (!manager.canLoadData()) {
            if (previous) manager.checkAndCreateRootMediaGroup(true);
        } else {
            if (!manager.isLoading()) setLoading(manager, true);
            OVMediaGroupPtr root = manager.performLoadData();
            if (!root) {
                if (previous) manager.checkAndCreateRootMediaGroup(true);
            } else if (root != manager.rootMediaGroup()) {
                root->setSourcePluginIdentifier(manager.pluginIdentifier());
                manager.setLoaded();
                manager.setRootMediaGroup(std::move(root));
            }
        }
        manager.setCanBatch(true);
    }
}

OVMediaGroupPtr OVMediaManagerInternal::performLoadData(OVMediaManager&) const { return nullptr; }

void OVMediaManagerInternal::lockLoadData(OVMediaManager& manager) const { manager.loadDataLock(true)->lock(); }

void OVMediaManagerInternal::unlockLoadData(OVMediaManager& manager) const {
    if (std::mutex* lock = manager.loadDataLock(false)) lock->unlock();
}

bool OVMediaManagerInternal::isLoadingDisabled(const OVMediaManager& manager) const {
    return !OVPluginManager::sharedPluginManager().isEnabled(&manager);
}

OVImagePtr OVMediaManagerInternal::iconNamed(const OVMediaManager& manager, std::string_view name) const {
    return OVMediaBrowserImageManager::sharedInstance().imageNamed(name, manager.pluginBundle());
}

void OVMediaManagerInternal::_privateInit(OVMediaManager&) const {}

void OVMediaManagerInternal::_privateDealloc(OVMediaManager&) const {}

const OVLoadMachinery& OVMediaManagerInternalMachinery() {
    // Never destroyed: detached workers may still use it while the process exits.
    static const auto* machinery = new OVMediaManagerInternal();
    return *machinery;
}
