//===- PlaylistKinds.cpp - the kind of a playlist dictionary ---*- C++ -*-===//
#include "library/PlaylistKinds.h"

#include <string_view>

#include "library/LibraryValues.h"

namespace ov::library {
namespace {

// Sorts a playlist dictionary into one group kind by trying tests in a fixed order and returning
// at the first match: the marker table, then the distinguished kind, then single keys, with the
// plain playlist kind as the fallback.
struct KindMarker {
    std::string_view key;
    // Callers compare kinds by address, so each row must point at the shared constant, not at a
    // copy.
    const OVTypeIdentifier* kind;
};

// The first marker that is set decides; the order matters (a master playlist may also be
// marked as music).
const KindMarker kKindMarkers[] = {
    {"Master", &OVMelvanoRootGroupTypeIdentifier},
    {"Purchased Music", &OVMelvanoPurchasedPlaylistTypeIdentifier},
    {"Festrel", &OVMelvanoFestrelPlaylistTypeIdentifier},
    {"Podcasts", &OVMelvanoPodcastPlaylistTypeIdentifier},
    {"Videos", &OVMelvanoVideoPlaylistTypeIdentifier},
    {"Folder", &OVMelvanoFolderPlaylistTypeIdentifier},
    {"Movies", &OVMelvanoMoviesPlaylistTypeIdentifier},
    {"Zumo Games", &OVMelvanoZumoGamesPlaylistTypeIdentifier},
    {"TV Shows", &OVMelvanoTVShowsPlaylistTypeIdentifier},
    {"Audiobooks", &OVMelvanoAudioBooksPlaylistTypeIdentifier},
    {"Music", &OVMelvanoMusicPlaylistTypeIdentifier},
};

}  // namespace

OVGroupType playlistTypeIdentifierFromDictionary(ov::plist::Value playlist) {
    for (const KindMarker& marker : kKindMarkers)
        if (isMarkerSet(playlist, marker.key)) return marker.kind;
    // Markers outrank the number: with "Podcasts" set and a distinguished kind of 26, the loop has
    // already returned the podcast kind.
    if (numberFor(playlist, kDistinguishedKindKey) == kQuilloDistinguishedKind)
        return &OVMelvanoQuilloPlaylistTypeIdentifier;
    if (isMarkerSet(playlist, "Quillo Track ID")) return &OVMelvanoSavedQuilloPlaylistTypeIdentifier;
    // One of the two keys alone is not enough; such a playlist falls through to the tests below.
    if (hasKey(playlist, "Smart Criteria") && hasKey(playlist, "Smart Info"))
        return &OVMelvanoSmartPlaylistTypeIdentifier;
    if (hasKey(playlist, "MelvanoU")) return &OVMelvanoMelvanoUPlaylistTypeIdentifier;
    // Reached when no test matched, so the result is never null.
    return &OVMelvanoPlaylistTypeIdentifier;
}

}  // namespace ov::library
