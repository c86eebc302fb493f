//===- Clipboard.h - the desktop's clipboard through its command-line tools ---*- C++ -*-===//
//
// Under Wayland the clipboard is reached with wl-copy and wl-paste, under X11 with xclip;
// each runs with an argument vector (no shell), one MIME type per call. Which one is used
// follows the session: WAYLAND_DISPLAY, then DISPLAY.
//
// Owns: nothing. Threads: any; each call runs and waits for one tool.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

/// The tool's argument vectors for the session, or none with why in *error ("no display",
/// "xclip is not installed").
struct ClipboardTool {
    std::vector<std::string> copy;  // MIME type already in place
    std::vector<std::string> paste;
};
[[nodiscard]] std::optional<ClipboardTool> clipboardToolFor(std::string_view mime, std::string* error);

/// Puts bytes on the clipboard under mime; false with a one-line reason.
[[nodiscard]] bool copyToClipboard(std::string_view mime, std::string_view bytes, std::string* error);
/// The clipboard's data under mime, at most limit bytes; none with a one-line reason.
[[nodiscard]] std::optional<std::string> pasteFromClipboard(std::string_view mime, std::uint64_t limit,
                                                            std::string* error);

}  // namespace ov::platform
