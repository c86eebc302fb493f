//===- Exception.h - the platform's one exception type ---*- C++ -*-===//
//
// The load and unload workers catch exactly this type; any failure mechanism that ends a
// worker with a logged line throws it.
//
// Owns: its message. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <stdexcept>
#include <string>

namespace ov::platform {

class OV_PLATFORM_EXPORT Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& description) : std::runtime_error(description) {}
    [[nodiscard]] std::string description() const { return what(); }
};

}  // namespace ov::platform
