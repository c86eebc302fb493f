//===- GroupIconNames.h - the names of the bundle's images, by kind and library version ---*- C++ -*-===//
//
// Owns: nothing (the names are constants). Threads: any; pure functions.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/OVConstants.h"

namespace ov::ui {

/// The player versions at which its icons changed.
inline constexpr std::intptr_t kFirstVersionWithNewIcons = 9;
inline constexpr std::intptr_t kFirstVersionWithFlatIcons = 10;

/// The image name of a group kind's icon for a library of majorVersion; none for the
/// root kind (its icon is the application's) and for kinds without a row.
[[nodiscard]] std::optional<std::string_view> groupIconName(OVGroupType kind, std::intptr_t majorVersion) noexcept;

/// The image name of a track's icon.
[[nodiscard]] std::string_view trackIconName(bool isProtected, std::intptr_t majorVersion) noexcept;

/// The bundle's own image of the application, when the player's is not found.
inline constexpr std::string_view kAppIconName = "MBMelvanoAppIcon";

}  // namespace ov::ui
