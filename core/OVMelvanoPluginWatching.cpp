//===- OVMelvanoPluginWatching.cpp - following the library file and its location ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

#include "host/OVConstants.h"
#include "host/OVLibraryLocation.h"
#include "host/OVLog.h"
#include "platform/services/Preferences.h"
#include "platform/system/Files.h"
#include "platform/system/Timestamp.h"
#include "platform/system/URL.h"

namespace {

/// The folder that should hold the library file; none without a library.
OVOptionalPath libraryFolderOf(const std::optional<std::string>& libraryPath) {
    if (!libraryPath) return std::nullopt;
    return ov::platform::deletingLastPathComponent(*libraryPath);
}

}  // namespace

bool OVMelvanoPlugin::loadData() {
    // Until the load lock exists this is the first use: watch what tells of a change.
    // Nothing asks whether a path is watched already; the watcher takes repeats.
    if (!didCreateLoadDataLock()) {
        const std::shared_ptr<OVPathWatcher> watcher = OVPathWatcher::sharedPathWatcher();
        const std::optional<std::string> library = dBasePath();
        watcher->watchPath(OVTavrosPrefsFilePath(), this);
        watcher->watchPath(library, this);
        if (!library || !ov::platform::fileExists(*library)) watcher->watchPath(libraryFolderOf(library), this);
    }
    return OVMelvanoMediaManager::loadData();
}

void OVMelvanoPlugin::unloadData() {
    OVMelvanoMediaManager::unloadData();
    // The watches stay, so edits made while unloaded still mark the tree stale; the next
    // load reads the file in full.
    OVPathWatcher::sharedPathWatcher()->refreshAllPaths(this);
    setModificationDate(ov::platform::Timestamp::distantPast());
}

void OVMelvanoPlugin::setAutoReloadEnabled(bool enabled) {
    if (enabled == isAutoReloadEnabled()) return;
    // The library may have moved while nothing followed it. Automatic reload is still
    // off here, so a move only marks the tree stale and re-points the watch.
    if (enabled) syncToTavrosPlistDBasePath();
    OVMelvanoMediaManager::setAutoReloadEnabled(enabled);
}

void OVMelvanoPlugin::watchedPathChanged(const std::string& path, std::uint64_t flags) {
    OVLogDef("watchedPathChanged:%@", OVLogLevelChangeEvents, this, path);
    // One event at a time, a change of the library path included; held across the
    // watcher calls, which the watcher accepts from inside its own report.
    std::lock_guard guard(_watchedPathChangedLock);
    const std::shared_ptr<OVPathWatcher> watcher = OVPathWatcher::sharedPathWatcher();
    const bool isFolder = ov::platform::isDirectory(path);
    const std::string preferences = OVTavrosPrefsFilePath();

    if (isFolder) {
        if (flags != 0) return;
        const std::optional<std::string> library = dBasePath();
        const OVOptionalPath folder = libraryFolderOf(library);
        if (!folder || path != *folder) return;
        // The library file may have appeared: from now on watch it, not its folder.
        watcher->removeAllPaths(this);
        watcher->watchPath(preferences, this);
        watcher->watchPath(library, this);
    } else if (path == preferences) {
        if (flags == 0) {
            watcher->refreshPath(preferences, this);
            return;
        }
        ov::platform::PreferencesStore& store = ov::platform::PreferencesStore::standard();
        store.synchronize();
        const OVLibraryPathAnswer location =
            OVLibraryPathForEntry(OVReadLibraryEntry(store), OVLibraryEntryRules::PreferencesChanged);
        if (!location) return;
        const std::optional<std::string> old = dBasePath();
        if (*location && *location == old) return;
        watcher->removePath(old, this);
        watcher->removePath(libraryFolderOf(old), this);
        setDBasePath(*location);
        if (*location) watcher->watchPath(dBasePath(), this);
    } else {
        const std::optional<std::string> library = dBasePath();
        if (!library || path != *library) return;
        if (flags == 0) watcher->refreshPath(library, this);
    }

    // The reload step. A library that is gone keeps the tree; its watches are re-armed
    // and its date forgotten, so that the file, once back, is read in full.
    _loadDataIfNeeded();
    if (!canLoadData()) {
        watcher->refreshAllPaths(this);
        setModificationDate(ov::platform::Timestamp::distantPast());
    }
}
