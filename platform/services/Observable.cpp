//===- Observable.cpp - announcements to observers of named values ---*- C++ -*-===//
#include "platform/services/Observable.h"

#include <algorithm>

namespace ov::platform {

std::uint64_t Observable::addObserver(Observer observer) {
    std::lock_guard lock(_observersLock);
    const std::uint64_t token = _nextToken++;
    _observers.emplace_back(token, std::move(observer));
    return token;
}

void Observable::removeObserver(std::uint64_t token) {
    std::lock_guard lock(_observersLock);
    std::erase_if(_observers, [token](const auto& entry) { return entry.first == token; });
}

void Observable::willChangeValueForKey(std::string_view key) { announce(key, ChangePhase::Will); }

void Observable::didChangeValueForKey(std::string_view key) { announce(key, ChangePhase::Did); }

void Observable::announce(std::string_view key, ChangePhase phase) {
    // Observers run on a copy, without the lock, so that one may add or remove observers.
    std::vector<std::pair<std::uint64_t, Observer>> observers;
    {
        std::lock_guard lock(_observersLock);
        observers = _observers;
    }
    for (const auto& entry : observers)
        if (entry.second) entry.second(key, phase);
}

}  // namespace ov::platform
