//===- ApplicationRegistry.h - installed applications by creator code ---*- C++ -*-===//
//
// The registry is the XML property list "applications.plist" in the preferences folder:
// a dictionary from a four-character creator code to a dictionary with "Path" (the
// application bundle's folder, required), and optionally "Bundle Identifier", "Name" and
// "Desktop Entry" (the path of the application's desktop entry file).
// It is read afresh on every lookup.
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov::platform {

/// "mlvh" ↔ 0x6D6C7668.
[[nodiscard]] OV_PLATFORM_EXPORT std::string creatorCodeText(std::uint32_t creator);

/// The path of the registered application's bundle, or none. A bundle identifier or name
/// that is given must match as well.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::string> findApplication(
    std::uint32_t creator, std::optional<std::string_view> bundleIdentifier, std::optional<std::string_view> name);

/// The "Desktop Entry" of the registered application whose "Name" is name; none when no
/// such application is registered or its entry names no file.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::string> registeredDesktopEntry(std::string_view name);

/// The registry file's path (in the preferences folder of PreferencesStore::standard()).
[[nodiscard]] OV_PLATFORM_EXPORT std::string applicationRegistryPath();

}  // namespace ov::platform
