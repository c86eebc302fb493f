//===- TerminalText.h - names made safe to write to a terminal ---*- C++ -*-===//
//
// Names come from the user's files: a line feed would forge an outline line, an escape
// sequence would drive the terminal, a right-to-left override would show a name
// reversed. What a tool writes for people goes through here; JSON output has its own
// escaping.
//
// Owns: nothing. Threads: reentrant.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>
#include <string_view>

namespace ov::app {

/// Appends text with control characters (C0, DEL, C1) and the bidirectional controls
/// escaped: "\n", "\t", "\r", else "\uXXXX" ("\u202e"); bytes that are not UTF-8 as
/// "\xNN". Other text is appended as it is.
void appendTerminalSafe(std::string& out, std::string_view text);
[[nodiscard]] std::string terminalSafe(std::string_view text);

}  // namespace ov::app
