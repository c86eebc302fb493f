//===- NotificationCenter.cpp - the default notification centre ---*- C++ -*-===//
#include "platform/services/NotificationCenter.h"

#include <algorithm>

namespace ov::platform {

// Keeps each registration as a shared object in one list, so that a post can gather the matching
// ones under the lock and call them after letting it go. Removal takes a registration off the list
// and then sets its flag, which a post already walking its gathered copies tests before each call.
NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

std::uint64_t NotificationCenter::addObserver(std::string name, Observer observer) {
    auto registration = std::make_shared<Registration>();
    registration->name = std::move(name);
    registration->observer = std::move(observer);
    std::lock_guard guard(_lock);
    registration->token = _nextToken++;
    _registrations.push_back(registration);
    return registration->token;
}

void NotificationCenter::removeObserver(std::uint64_t token) {
    // Declared outside the locked block so that a last reference, and with it whatever the
    // observer captured, goes after the unlock; a captured object's destructor that called back in
    // here would otherwise deadlock.
    std::shared_ptr<Registration> removed;
    {
        std::lock_guard guard(_lock);
        auto it = std::find_if(_registrations.begin(), _registrations.end(),
                               [&](const auto& r) { return r->token == token; });
        if (it == _registrations.end()) return;
        removed = *it;
        _registrations.erase(it);
    }
    removed->removed.store(true);
}

void NotificationCenter::postNotification(std::string_view name, const void* sender) {
    std::vector<std::shared_ptr<Registration>> matching;
    {
        std::lock_guard guard(_lock);
        for (const auto& r : _registrations)
            if (r->name == name) matching.push_back(r);
    }
    const Notification notification{std::string(name), sender};
    for (const auto& r : matching) {
        if (!r->removed.load()) r->observer(notification);
    }
}

}  // namespace ov::platform
