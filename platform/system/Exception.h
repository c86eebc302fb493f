//===- Exception.h - the platform's one exception type ---*- C++ -*-===//
//
// The load and unload workers catch exactly this type; any failure mechanism that ends a
// worker with a logged line throws it.
//
// Owns: its message. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <stdexcept>
#include <string>

namespace ov::platform {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& description) : std::runtime_error(description) {}
    [[nodiscard]] std::string description() const { return what(); }
};

}  // namespace ov::platform
