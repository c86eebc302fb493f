//===- OVRevealScriptText.h - the fixed text of the two reveal scripts ---*- C++ -*-===//
//
// The plug-in writes the two scripts and the host's runner reads them back byte for byte,
// so both take the fixed parts from here and cannot drift apart.
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <string_view>

namespace OVRevealScriptText {

// Line 1 of the playlist's script has a blank before its line break and the track's has
// none; lines 2 to 5 keep their leading and trailing blanks. These are the texts the
// player has always been sent.
inline constexpr std::string_view kPlaylistTell = "tell application \"Melvano\" \n";
inline constexpr std::string_view kTrackTell = "tell application \"Melvano\"\n";
inline constexpr std::string_view kShowBrowserWindow =
    " if (collapsed of browser window 1) is true then \n"
    " set visible of browser window 1 to true \n"
    " end if \n"
    " activate \n";
inline constexpr std::string_view kRevealPlaylist = " reveal playlist id ";
inline constexpr std::string_view kRevealTrackOfPlaylist = " reveal (first track of (playlist id ";
inline constexpr std::string_view kWhosePersistentID = ") whose persistent ID is \"";
inline constexpr std::string_view kTrackClose = "\")";
inline constexpr std::string_view kEnd = "\nend tell";

inline constexpr std::size_t kMaxPlaylistIDDigits = 19;
inline constexpr std::size_t kMaxPersistentIDDigits = 16;

constexpr bool isDecimal(char c) { return c >= '0' && c <= '9'; }
constexpr bool isHex(char c) { return isDecimal(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace OVRevealScriptText
