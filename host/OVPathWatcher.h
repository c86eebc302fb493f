//===- OVPathWatcher.h - reports changes of watched paths ---*- C++ -*-===//
//
// Paths, not inodes, are watched: a file replaced by a rename, or deleted and made again,
// stays watched. A path that does not exist yet, none, or "" may be registered. Reports
// come on the watcher's own delivery thread with the path text as registered; bursts for
// one path fold into one report once the path has been quiet for the settle time.
//
// Owns: its watch table; observers are plain references, so an observer removes its
// watches (removeAllPaths) before it goes: no call reaches it after that returns.
// Threads: every operation from any thread, also from inside a report.
//===----------------------------------------------------------------------------===//
#pragma once

#include "host/OVHostExport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

/// Event flags of a report. 0 means nothing about the item itself needs re-reading (a
/// file's attributes alone changed, a folder's entries changed); any other value means a
/// file's content or identity changed, or a folder was itself deleted or moved.
enum : std::uint64_t {
    OVPathWritten = 1u << 0,
    OVPathAttributesChanged = 1u << 1,
    OVPathDeleted = 1u << 2,
    OVPathRenamed = 1u << 3,
    OVPathEntriesChanged = 1u << 4,
};

class OV_HOST_EXPORT OVPathWatcherObserver {
public:
    virtual void watchedPathChanged(const std::string& path, std::uint64_t flags) = 0;

protected:
    // Defined in libovhost, so that the type's information is made there alone: hosts
    // find a manager's observer side with a cast across the plug-in's boundary.
    virtual ~OVPathWatcherObserver();
};

using OVOptionalPath = std::optional<std::string>;

class OV_HOST_EXPORT OVPathWatcher {
public:
    virtual ~OVPathWatcher() = default;

    /// The process's watcher (made on first use); tests may put another in its place.
    [[nodiscard]] static std::shared_ptr<OVPathWatcher> sharedPathWatcher();
    static void setSharedPathWatcher(std::shared_ptr<OVPathWatcher> watcher);

    virtual void watchPath(const OVOptionalPath& path, OVPathWatcherObserver* observer) = 0;
    virtual void removePath(const OVOptionalPath& path, OVPathWatcherObserver* observer) = 0;
    /// Re-arms the watch of path (after its file was replaced) and forgets pending events.
    virtual void refreshPath(const OVOptionalPath& path, OVPathWatcherObserver* observer) = 0;
    /// Removes every watch of observer; no report reaches it after this returns (unless
    /// called from inside a report to that observer, which then finishes).
    virtual void removeAllPaths(OVPathWatcherObserver* observer) = 0;
    virtual void refreshAllPaths(OVPathWatcherObserver* observer) = 0;
};
