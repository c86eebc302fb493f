//===- GroupIconNames.cpp - the names of the bundle's images, by kind and library version ---*- C++ -*-===//
#include "ui/GroupIconNames.h"

namespace ov::ui {
namespace {

/// Icon names of one group kind, by the version that wrote the library.
struct GroupIconRow {
    // Address of an identifier constant. Rows match by comparing pointers, so a kind finds its row
    // only when it points at that very constant, not at an equal copy.
    OVGroupType kind;
    std::string_view flat;     // kFirstVersionWithFlatIcons and later
    std::string_view newer;    // kFirstVersionWithNewIcons
    std::string_view classic;  // before
};

// Searched in order, by identity.
constexpr GroupIconRow kGroupIcons[] = {
    {&OVMelvanoPlaylistTypeIdentifier, "playlist_10", "playlist", "MBMelvano7Playlist"},
    {&OVMelvanoSmartPlaylistTypeIdentifier, "smartplaylist_10", "smartplaylist", "MBMelvano7SmartPlaylist"},
    {&OVMelvanoPurchasedPlaylistTypeIdentifier, "purchased_10", "purchased", "MBMelvano7PurchasedPlaylist"},
    {&OVMelvanoFestrelPlaylistTypeIdentifier, "MBMelvano7Festrel", "MBMelvano7Festrel", "MBMelvano7Festrel"},
    {&OVMelvanoPodcastPlaylistTypeIdentifier, "podcasts_10", "podcasts", "MBMelvano7PodcastsPlaylist"},
    {&OVMelvanoVideoPlaylistTypeIdentifier, "movies", "movies", "MBMelvanoVideos"},
    {&OVMelvanoFolderPlaylistTypeIdentifier, "Melvano9_Folder", "Melvano9_Folder", "MBMelvano7Folder"},
    {&OVMelvanoMoviesPlaylistTypeIdentifier, "MBMelvanoMoviesPlaylist_10", "MBMelvanoMoviesPlaylist",
     "MBMelvanoMoviesPlaylist"},
    {&OVMelvanoTVShowsPlaylistTypeIdentifier, "MBMelvanoTVShowsPlaylist_10", "MBMelvanoTVShowsPlaylist",
     "MBMelvanoTVShowsPlaylist"},
    {&OVMelvanoAudioBooksPlaylistTypeIdentifier, "audiobooks_10", "audiobooks", "MBMelvanoAudiobooksPlaylist"},
    {&OVMelvanoMusicPlaylistTypeIdentifier, "MBMelvanoMusicPlaylist_10", "MBMelvanoMusicPlaylist",
     "MBMelvanoMusicPlaylist"},
    {&OVMelvanoQuilloPlaylistTypeIdentifier, "MBQuilloPlaylist_10", "MBQuilloPlaylist", "MBQuilloPlaylist"},
    {&OVMelvanoSavedQuilloPlaylistTypeIdentifier, "quilloplaylist_10", "quilloplaylist", "MBQuilloPlaylist"},
    {&OVMelvanoMelvanoUPlaylistTypeIdentifier, "MelvanoU_10", "MelvanoU", "MelvanoU"},
};

/// Track icon names: [protected][flat].
constexpr std::string_view kTrackIcons[2][2] = {
    {"MBMelvanoSong", "MBMelvanoSong_10"},
    {"MBMelvanoProtectedSong", "MBMelvanoProtectedSong_10"},
};

}  // namespace

// Picks the row by kind and the column by version. For the playlist kind, version 12 gives
// "playlist_10", 9 gives "playlist", and 8 gives "MBMelvano7Playlist". A version of 0 or below
// also takes the classic column.
std::optional<std::string_view> groupIconName(OVGroupType kind, std::intptr_t majorVersion) noexcept {
    for (const GroupIconRow& row : kGroupIcons) {
        if (row.kind != kind) continue;
        // This test comes first, so the next one needs only equality: what is left is either
        // exactly 9 or older.
        if (majorVersion >= kFirstVersionWithFlatIcons) return row.flat;
        return majorVersion == kFirstVersionWithNewIcons ? row.newer : row.classic;
    }
    // Icons::groupIcon takes this empty result as its cue to ask the base class for an icon.
    return std::nullopt;
}

// Both indexes are bools, so they are 0 or 1 and stay inside the 2 by 2 table. Tracks have no
// separate names for version 9: a protected track gives "MBMelvanoProtectedSong" at 9 and
// "MBMelvanoProtectedSong_10" at 10.
std::string_view trackIconName(bool isProtected, std::intptr_t majorVersion) noexcept {
    return kTrackIcons[isProtected][majorVersion >= kFirstVersionWithFlatIcons];
}

}  // namespace ov::ui
