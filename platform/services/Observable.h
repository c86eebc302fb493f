//===- Observable.h - announcements to observers of named values ---*- C++ -*-===//
//
// An object announces that the value under a key is about to change and has changed;
// observers are told in registration order on the announcing thread.
//
// Owns: the observer functions. Threads: add/remove and announcements from any thread;
// a short lock guards the list, observers are called without it.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

enum class ChangePhase { Will, Did };

class OV_PLATFORM_EXPORT Observable {
public:
    using Observer = std::function<void(std::string_view key, ChangePhase phase)>;

    /// Returns a token for removeObserver.
    std::uint64_t addObserver(Observer observer);
    void removeObserver(std::uint64_t token);

    void willChangeValueForKey(std::string_view key);
    void didChangeValueForKey(std::string_view key);

private:
    void announce(std::string_view key, ChangePhase phase);
    std::mutex _observersLock;
    std::vector<std::pair<std::uint64_t, Observer>> _observers;
    std::uint64_t _nextToken = 1;
};

}  // namespace ov::platform
