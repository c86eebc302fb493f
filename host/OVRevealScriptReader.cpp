//===- OVRevealScriptReader.cpp - the only scripts the host's runner carries out ---*- C++ -*-===//
#include "host/OVRevealScriptReader.h"

#include "host/OVRevealScriptText.h"

namespace {

using namespace OVRevealScriptText;

/// Consumes literal from the front of text.
bool take(std::string_view& text, std::string_view literal) {
    // On a mismatch text is left as it was, which lets parseRevealScript try the other form's
    // first line.
    if (!text.starts_with(literal)) return false;
    text.remove_prefix(literal.size());
    return true;
}

/// Consumes 1 to maxLength characters accepted by accept.
std::optional<std::string> takeRun(std::string_view& text, std::size_t maxLength, bool (*accept)(char)) {
    std::size_t n = 0;
    while (n < text.size() && accept(text[n])) ++n;
    // A run that is too long is refused, not cut: 20 digits against a limit of 19 give none.
    if (n == 0 || n > maxLength) return std::nullopt;
    std::string run(text.substr(0, n));
    text.remove_prefix(n);
    return run;
}

std::optional<std::string> takePlaylistID(std::string_view& text) {
    // The sign does not count towards the digit limit, and the digits stay text: "-007" comes back
    // unchanged, while a lone "-" gives none.
    const bool negative = take(text, "-");
    std::optional<std::string> digits = takeRun(text, kMaxPlaylistIDDigits, isDecimal);
    if (!digits) return std::nullopt;
    return negative ? "-" + *digits : *digits;
}

}  // namespace

std::optional<OVRevealRequest> parseRevealScript(std::string_view script) {
    std::string_view text = script;
    // The first line decides the form. The two differ by a blank before the line break, so neither
    // is a prefix of the other, and a later mismatch refuses the script outright.
    if (take(text, kPlaylistTell)) {
        if (!take(text, kShowBrowserWindow) || !take(text, kRevealPlaylist)) return std::nullopt;
        std::optional<std::string> playlist = takePlaylistID(text);
        // The rest must equal kEnd exactly, so even one more line break at the end is refused.
        if (!playlist || text != kEnd) return std::nullopt;
        return OVRevealRequest{*playlist, std::nullopt};
    }
    if (!take(text, kTrackTell) || !take(text, kShowBrowserWindow) ||
        !take(text, kRevealTrackOfPlaylist))
        return std::nullopt;
    std::optional<std::string> playlist = takePlaylistID(text);
    if (!playlist || !take(text, kWhosePersistentID)) return std::nullopt;
    std::optional<std::string> track = takeRun(text, kMaxPersistentIDDigits, isHex);
    if (!track || !take(text, kTrackClose) || text != kEnd) return std::nullopt;
    return OVRevealRequest{*playlist, *track};
}
