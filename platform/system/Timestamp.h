//===- Timestamp.h - a point in time at file-system precision ---*- C++ -*-===//
//
// Dates of files are compared for exact equality, so they keep whole nanoseconds rather
// than a floating-point value.
//
// Owns: nothing (a value). Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <compare>
#include <cstdint>
#include <limits>

namespace ov::platform {

struct OV_PLATFORM_EXPORT Timestamp {
    std::int64_t seconds = 0;      // since 1970-01-01T00:00:00Z
    std::int32_t nanoseconds = 0;  // 0 ... 999,999,999

    /// A fixed date earlier than any file's date.
    [[nodiscard]] static constexpr Timestamp distantPast() noexcept {
        return Timestamp{std::numeric_limits<std::int64_t>::min() / 2, 0};
    }
    /// From seconds since 1970 with a fraction (property-list dates); floors.
    [[nodiscard]] static Timestamp fromSecondsSince1970(double seconds) noexcept;
    [[nodiscard]] double secondsSince1970() const noexcept { return static_cast<double>(seconds) + nanoseconds / 1e9; }
    friend constexpr bool operator==(const Timestamp&, const Timestamp&) = default;
    friend constexpr auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

}  // namespace ov::platform
