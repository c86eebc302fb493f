//===- KindWords.cpp - a group's kind as a person reads it ---*- C++ -*-===//
#include "app/ovbrowse/host/KindWords.h"

#include <utility>

namespace ov::app::browse {

// Turns a group's kind into a short label by looking its pointer up in a fixed table of identifier
// addresses. No kind is settled first, then a kind in the table, then one outside it. An
// identifier with the same text at another address matches no row and is shown by its own text.
std::string_view kindInWords(OVGroupType kind) {
    // Kinds compare by identity, as everywhere in the host.
    static constexpr std::pair<const OVTypeIdentifier*, std::string_view> kWords[] = {
        {&OVMelvanoRootGroupTypeIdentifier, "library"},
        {&OVMelvanoPlaylistTypeIdentifier, "playlist"},
        {&OVMelvanoSmartPlaylistTypeIdentifier, "smart playlist"},
        {&OVMelvanoPurchasedPlaylistTypeIdentifier, "purchased"},
        {&OVMelvanoFestrelPlaylistTypeIdentifier, "party mix"},
        {&OVMelvanoPodcastPlaylistTypeIdentifier, "podcasts"},
        {&OVMelvanoVideoPlaylistTypeIdentifier, "videos"},
        {&OVMelvanoFolderPlaylistTypeIdentifier, "folder"},
        {&OVMelvanoMoviesPlaylistTypeIdentifier, "movies"},
        {&OVMelvanoZumoGamesPlaylistTypeIdentifier, "games"},
        {&OVMelvanoTVShowsPlaylistTypeIdentifier, "TV shows"},
        {&OVMelvanoAudioBooksPlaylistTypeIdentifier, "audiobooks"},
        {&OVMelvanoMusicPlaylistTypeIdentifier, "music"},
        {&OVMelvanoQuilloPlaylistTypeIdentifier, "Quillo"},
        {&OVMelvanoSavedQuilloPlaylistTypeIdentifier, "saved Quillo"},
        {&OVMelvanoMelvanoUPlaylistTypeIdentifier, "Melvano U"},
    };
    // Must come before the last return, which reads through the pointer and would crash on a null
    // kind.
    if (!kind) return "?";
    for (const auto& [identifier, words] : kWords)
        if (identifier == kind) return words;
    // A kind without a row still gets a label, so a missing table entry shows up as a raw
    // identifier.
    return kind->text;
}

}  // namespace ov::app::browse
