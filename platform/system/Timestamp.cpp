//===- Timestamp.cpp - dates from property-list seconds ---*- C++ -*-===//
#include "platform/system/Timestamp.h"

#include <cmath>

namespace ov::platform {

Timestamp Timestamp::fromSecondsSince1970(double seconds) noexcept {
    // Anything a double cannot place within the range of our seconds (NaN, infinities,
    // absurd magnitudes) lands on the nearest end instead of overflowing the conversion.
    constexpr double limit = 4.0e18;
    if (std::isnan(seconds)) return Timestamp{};
    if (seconds <= -limit) return distantPast();
    if (seconds >= limit) return Timestamp{static_cast<std::int64_t>(limit), 0};
    const double whole = std::floor(seconds);
    auto nanos = static_cast<std::int64_t>(std::floor((seconds - whole) * 1e9));
    auto secs = static_cast<std::int64_t>(whole);
    if (nanos >= 1'000'000'000) {
        ++secs;
        nanos -= 1'000'000'000;
    }
    if (nanos < 0) nanos = 0;
    return Timestamp{secs, static_cast<std::int32_t>(nanos)};
}

}  // namespace ov::platform
