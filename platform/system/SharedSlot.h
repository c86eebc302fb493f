//===- SharedSlot.h - a process-wide replaceable service with a default ---*- C++ -*-===//
//
// Hosts and tests replace a service (the workspace, the script runner) for the whole
// process; readers take a shared reference, so a replacement never pulls the service
// from under a call that is using it.
//
// Owns: the current service. Threads: any; a short lock guards the reference.
//===----------------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace ov::platform {

/// Service is the interface, Default the implementation that an empty replacement restores.
template <class Service, class Default>
class SharedSlot {
public:
    [[nodiscard]] std::shared_ptr<Service> get() {
        std::lock_guard guard(_lock);
        return _service;
    }
    void set(std::shared_ptr<Service> service) {
        if (!service) service = std::make_shared<Default>();
        std::lock_guard guard(_lock);
        _service = std::move(service);
    }

private:
    std::mutex _lock;
    std::shared_ptr<Service> _service = std::make_shared<Default>();
};

}  // namespace ov::platform
