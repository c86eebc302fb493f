//===- Mpris.h - media players on the session bus (MPRIS) ---*- C++ -*-===//
//
// Owns: nothing. Threads: one thread at a time per bus.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/SessionBus.h"
#include "platform/system/Export.h"

namespace ov::platform {

inline constexpr const char* kMprisObjectPath = "/org/mpris/MediaPlayer2";
inline constexpr const char* kMprisInterface = "org.mpris.MediaPlayer2";

/// The bus name (org.mpris.MediaPlayer2.*) of the first running player whose Identity is
/// identity, or whose DesktopEntry is desktopEntry (a desktop file ID without ".desktop";
/// ignored when empty).
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::string> findMprisPlayer(SessionBus& bus, std::string_view identity,
                                                                            std::string_view desktopEntry);

/// The player's CanRaise: true only when it says it can bring its window forward.
[[nodiscard]] OV_PLATFORM_EXPORT bool mprisPlayerCanRaise(SessionBus& bus, const std::string& busName);

/// org.mpris.MediaPlayer2.Raise: the player brings its window forward.
OV_PLATFORM_EXPORT Expected<void> raiseMprisPlayer(SessionBus& bus, const std::string& busName);

}  // namespace ov::platform
