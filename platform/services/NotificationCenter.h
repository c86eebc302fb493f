//===- NotificationCenter.h - the default notification centre ---*- C++ -*-===//
//
// Observers register for a notification name; a post calls each observer of that name
// synchronously, on the posting thread, in registration order, before post returns. The
// sender is an identity only (compared, never dereferenced).
//
// Owns: the observer functions. Threads: any; a short lock guards the list, observers are
// called without it, so an observer may post, add or remove; once removeObserver has
// returned, no post starts a call of that observer (one already running may end).
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

struct OV_PLATFORM_EXPORT Notification {
    std::string name;
    const void* sender = nullptr;
};

class OV_PLATFORM_EXPORT NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;

    [[nodiscard]] static NotificationCenter& defaultCenter();

    /// Returns a token for removeObserver.
    std::uint64_t addObserver(std::string name, Observer observer);
    void removeObserver(std::uint64_t token);
    void postNotification(std::string_view name, const void* sender);

private:
    struct Registration {
        std::uint64_t token;
        std::string name;
        Observer observer;
        std::atomic<bool> removed{false};
    };
    std::mutex _lock;
    std::vector<std::shared_ptr<Registration>> _registrations;
    std::uint64_t _nextToken = 1;
};

}  // namespace ov::platform
