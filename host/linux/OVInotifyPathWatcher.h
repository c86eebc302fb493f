//===- OVInotifyPathWatcher.h - the path watcher on Linux's inotify ---*- C++ -*-===//
//
// Each registered path is watched on the item itself when it exists, and on its nearest
// existing ancestor folder (normally its parent), whose entry events are filtered by the
// name that leads to the path: so a file replaced by a rename, deleted and made again, or
// whose folder appears later, stays watched. Repeated registration of one path by one
// observer is one registration; none and "" are accepted and watch nothing.
//
// Reports, folded per (path, observer) until the path has been quiet for the settle time:
//
//   what happened                                   | flags
//   ------------------------------------------------+------------------------------------
//   a file written (modified, closed after writing) | OVPathWritten
//   a file's or folder's attributes alone changed   | 0
//   a folder's entry made, removed or renamed       | 0
//   something appeared at the path, or replaced it  | OVPathRenamed | OVPathWritten
//   the item deleted                                | OVPathDeleted
//   the item moved away                             | OVPathRenamed
//   the kernel's event queue overflowed             | OVPathWritten, for every path
//
// The reports of one change reach the path's observers one after the other, in the order
// in which they registered the path, so an observer registered first hears of a change
// before the others act on it.
//
// OVPathAttributesChanged and OVPathEntriesChanged are never reported: those events need
// no re-reading of the item, and observers tell only 0 from not 0.
//
// When the system refuses the inotify instance or a watch for want of room (its limits
// are per user, shared with every other program), or this watcher's own limit is reached,
// the paths concerned are checked every second instead, with the same reports, until a
// watch can be made again; the first refusal is logged once, at level 2.
//
// Owns: its inotify descriptor, watch table and delivery thread; observers are plain
// pointers. Threads: every operation from any thread, also from inside a report; reports
// come on the delivery thread, never while the watcher's lock is held.
//===----------------------------------------------------------------------------===//
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/OVHostExport.h"
#include "host/OVPathWatcher.h"

class OV_HOST_EXPORT OVInotifyPathWatcher final : public OVPathWatcher {
public:
    static constexpr std::size_t kNoWatchLimit = SIZE_MAX;

    /// The settle time is $OV_PATH_WATCHER_SETTLE_MS milliseconds (0 to 60000), else 100.
    /// At most maxWatches inotify watches are held at once (the system's limit applies as
    /// well).
    explicit OVInotifyPathWatcher(std::size_t maxWatches = kNoWatchLimit);
    ~OVInotifyPathWatcher() override;
    OVInotifyPathWatcher(const OVInotifyPathWatcher&) = delete;
    OVInotifyPathWatcher& operator=(const OVInotifyPathWatcher&) = delete;

    void watchPath(const OVOptionalPath& path, OVPathWatcherObserver* observer) override;
    void removePath(const OVOptionalPath& path, OVPathWatcherObserver* observer) override;
    void refreshPath(const OVOptionalPath& path, OVPathWatcherObserver* observer) override;
    void removeAllPaths(OVPathWatcherObserver* observer) override;
    void refreshAllPaths(OVPathWatcherObserver* observer) override;

    /// Applies to events that come after the call.
    void setSettleTime(std::chrono::milliseconds settle);
    [[nodiscard]] std::chrono::milliseconds settleTime() const;

    class Core;

private:
    // Shared with the delivery thread, so that the watcher may be destroyed from inside
    // a report.
    std::shared_ptr<Core> _core;
};
