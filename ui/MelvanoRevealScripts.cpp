//===- MelvanoRevealScripts.cpp - the two scripts that reveal a playlist or a track ---*- C++ -*-===//
#include "ui/MelvanoRevealScripts.h"

#include <algorithm>

namespace ov::ui {
namespace {

// Lines 2 to 5 of both scripts. Their leading and trailing blanks are part of the texts
// the player has always been sent.
constexpr std::string_view kShowBrowserWindow =
    " if (collapsed of browser window 1) is true then \n"
    " set visible of browser window 1 to true \n"
    " end if \n"
    " activate \n";

// The empty text needs its own test, because std::all_of is true for an empty range and would let
// a script be built with a blank where the ID belongs.
bool allOf(std::string_view text, std::size_t maxLength, bool (*accept)(char)) {
    return !text.empty() && text.size() <= maxLength && std::all_of(text.begin(), text.end(), accept);
}

// Plain range tests do not depend on the locale and are well defined for negative char values,
// which the standard isdigit is not.
bool isDecimal(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDecimal(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

// An integer value is printed as it is, sign included, while a text must be digits only: the
// integer -5 gives "-5", the text "-5" gives none. Leading zeros of a text are kept.
std::optional<std::string> scriptPlaylistID(ov::plist::Value value) {
    if (value.is(ov::plist::Type::Integer)) {
        if (std::optional<std::int64_t> number = value.asInteger()) return std::to_string(*number);
        return std::nullopt;
    }
    std::optional<std::string_view> text = value.asString();
    if (!text || !allOf(*text, kMaxPlaylistIDDigits, isDecimal)) return std::nullopt;
    return std::string(*text);
}

std::optional<std::string> scriptPersistentID(std::optional<std::string_view> text) {
    if (!text || !allOf(*text, kMaxPersistentIDDigits, isHex)) return std::nullopt;
    return std::string(*text);
}

// The ID is written without quotes, as part of the command itself, so callers must pass a result
// of scriptPlaylistID.
std::string playlistRevealScript(std::string_view playlistID) {
    std::string script = "tell application \"Melvano\" \n";
    script += kShowBrowserWindow;
    script += " reveal playlist id ";
    script += playlistID;
    script += "\nend tell";
    return script;
}

// The persistent ID lands inside a quoted literal, which a quote mark in it would end early.
// Callers therefore pass a result of scriptPersistentID, which holds hexadecimal digits only.
std::string trackRevealScript(std::string_view playlistID, std::string_view persistentID) {
    std::string script = "tell application \"Melvano\"\n";
    script += kShowBrowserWindow;
    script += " reveal (first track of (playlist id ";
    script += playlistID;
    script += ") whose persistent ID is \"";
    script += persistentID;
    script += "\")\nend tell";
    return script;
}

}  // namespace ov::ui
