//===- MelvanoRevealScripts.cpp - the two scripts that reveal a playlist or a track ---*- C++ -*-===//
#include "ui/MelvanoRevealScripts.h"

#include <algorithm>

#include "host/OVRevealScriptText.h"

namespace ov::ui {
namespace {

using namespace OVRevealScriptText;

// The emptiness test is needed because std::all_of is true for an empty range, so an empty ID
// would otherwise pass. The length limit is inclusive.
bool allOf(std::string_view text, std::size_t maxLength, bool (*accept)(char)) {
    return !text.empty() && text.size() <= maxLength && std::all_of(text.begin(), text.end(), accept);
}

}  // namespace

std::optional<std::string> scriptPlaylistID(ov::plist::Value value) {
    if (value.is(ov::plist::Type::Integer)) {
        // An integer skips the digit check, since std::to_string can yield nothing but digits and
        // a leading minus sign.
        if (std::optional<std::int64_t> number = value.asInteger()) return std::to_string(*number);
        return std::nullopt;
    }
    std::optional<std::string_view> text = value.asString();
    // Text is taken whole or not at all: nothing is trimmed, so one unaccepted character gives
    // none.
    if (!text || !allOf(*text, kMaxPlaylistIDDigits, isDecimal)) return std::nullopt;
    return std::string(*text);
}

std::optional<std::string> scriptPersistentID(std::optional<std::string_view> text) {
    if (!text || !allOf(*text, kMaxPersistentIDDigits, isHex)) return std::nullopt;
    return std::string(*text);
}

std::string playlistRevealScript(std::string_view playlistID) {
    std::string script(kPlaylistTell);
    script += kShowBrowserWindow;
    script += kRevealPlaylist;
    // The ID goes in unquoted and unchecked, so callers pass what scriptPlaylistID returned.
    script += playlistID;
    script += kEnd;
    return script;
}

std::string trackRevealScript(std::string_view playlistID, std::string_view persistentID) {
    std::string script(kTrackTell);
    script += kShowBrowserWindow;
    script += kRevealTrackOfPlaylist;
    // Both IDs are string views, so swapping the arguments would still compile: the playlist comes
    // first.
    script += playlistID;
    script += kWhosePersistentID;
    script += persistentID;
    script += kTrackClose;
    script += kEnd;
    return script;
}

}  // namespace ov::ui
