//===- OVPathWatcher.cpp - the process's shared path watcher ---*- C++ -*-===//
#include "host/OVPathWatcher.h"

#include <mutex>
#include <utility>

#include "host/linux/OVInotifyPathWatcher.h"

OVPathWatcherObserver::~OVPathWatcherObserver() = default;

namespace {

struct SharedWatcher {
    std::mutex lock;
    std::shared_ptr<OVPathWatcher> watcher;
};

SharedWatcher& sharedWatcher() {
    // Never destroyed: observers may still call the watcher while the process exits.
    static auto* shared = new SharedWatcher;
    return *shared;
}

}  // namespace

std::shared_ptr<OVPathWatcher> OVPathWatcher::sharedPathWatcher() {
    SharedWatcher& shared = sharedWatcher();
    std::lock_guard lock(shared.lock);
    if (!shared.watcher) shared.watcher = std::make_shared<OVInotifyPathWatcher>();
    return shared.watcher;
}

void OVPathWatcher::setSharedPathWatcher(std::shared_ptr<OVPathWatcher> watcher) {
    std::shared_ptr<OVPathWatcher> previous;
    {
        SharedWatcher& shared = sharedWatcher();
        std::lock_guard lock(shared.lock);
        previous = std::exchange(shared.watcher, std::move(watcher));
    }
    // previous goes here, outside the lock: its destructor waits for a report it may be
    // delivering, and that report may itself ask for the shared watcher.
}
