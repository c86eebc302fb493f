//===- Clipboard.h - the desktop's clipboard through its command-line tools ---*- C++ -*-===//
//
// Under Wayland the clipboard is reached with wl-copy and wl-paste, under X11 with xclip;
// each runs with an argument vector (no shell), one MIME type per call. Which one is used
// follows the session: WAYLAND_DISPLAY, then DISPLAY.
//
// Owns: nothing. Threads: any; each call runs and waits for one tool.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Expected.h"
#include "platform/system/Export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

/// The tool's argument vectors for the session, or why there is none ("no display",
/// "xclip is not installed").
struct OV_PLATFORM_EXPORT ClipboardTool {
    std::vector<std::string> copy;  // MIME type already in place
    std::vector<std::string> paste;
};
OV_PLATFORM_EXPORT Expected<ClipboardTool> clipboardToolFor(std::string_view mime);

/// Puts bytes on the clipboard under mime; a one-line reason when it cannot.
OV_PLATFORM_EXPORT Expected<void> copyToClipboard(std::string_view mime, std::string_view bytes);
/// The clipboard's data under mime, at most limit bytes; a one-line reason when it cannot.
OV_PLATFORM_EXPORT Expected<std::string> pasteFromClipboard(std::string_view mime, std::uint64_t limit);

}  // namespace ov::platform
