//===- OVConstants.h - the host's constants: group kinds, keys, names ---*- C++ -*-===//
//
// Group kinds are compared by identity: a group is of a kind only when its type
// identifier is the very object declared here. Their texts are for display and JSON.
// Key and name constants are plain texts.
//
// Owns: nothing (constants). Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include "host/OVHostExport.h"

#include <cstdint>
#include <string>
#include <string_view>

/// A group kind. Compare addresses, never texts.
struct OV_HOST_EXPORT OVTypeIdentifier {
    /// constexpr, so that the kinds are constant-initialised: no static constructors.
    constexpr explicit OVTypeIdentifier(std::string_view t) noexcept : text(t) {}
    std::string_view text;
    OVTypeIdentifier(const OVTypeIdentifier&) = delete;
    OVTypeIdentifier& operator=(const OVTypeIdentifier&) = delete;
};
using OVGroupType = const OVTypeIdentifier*;

extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoRootGroupTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoSmartPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoPurchasedPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoFestrelPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoPodcastPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoVideoPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoFolderPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoMoviesPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoZumoGamesPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoTVShowsPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoAudioBooksPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoMusicPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoQuilloPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoSavedQuilloPlaylistTypeIdentifier;
extern OV_HOST_EXPORT const OVTypeIdentifier OVMelvanoMelvanoUPlaylistTypeIdentifier;

// Names.
inline constexpr std::string_view OVMelvano = "Melvano";
inline constexpr std::string_view OVMelvanoMovies = "Melvano Movies";
inline constexpr std::string_view OVMovieGroupsKey = "movieGroups";
inline constexpr std::string_view OVMediaObjectDurationKey = "duration";
inline constexpr std::string_view OVMediaObjectResolutionKey = "resolution";

/// The player's four-character creator code, "mlvh", in the application registry.
inline constexpr std::uint32_t OVMelvanoCreatorCode = 0x6D6C7668;

// The shared preferences domain that lists the library files.
inline constexpr std::string_view OVTavrosPrefsDomainName = "org.tavros.shared";
inline constexpr std::string_view OVTavrosPrefsMelvanoKey = "MelvanoRecentDatabases";
/// The path of that domain's file, with a leading tilde when it lies in the home folder;
/// worked out on each call from the preferences store's folder. For showing only: open,
/// watch and write OVTavrosPrefsFilePath().
[[nodiscard]] OV_HOST_EXPORT std::string OVTavrosPrefsPath();
/// The same path in full, as the preferences store opens it (OVTavrosPrefsPath() with its
/// tilde expanded): the file every reader, watcher and writer of the shared domain uses.
[[nodiscard]] OV_HOST_EXPORT std::string OVTavrosPrefsFilePath();

// Library keys.
inline constexpr std::string_view OVMelvanoMusicFolderKey = "Music Folder";
inline constexpr std::string_view OVMelvanoVideoWidthKey = "Video Width";
inline constexpr std::string_view OVMelvanoVideoHeightKey = "Video Height";
inline constexpr std::string_view OVMelvanoDateModifiedKey = "Date Modified";
inline constexpr std::string_view OVMelvanoPodcastKey = "Podcast";
inline constexpr std::string_view OVMelvanoPersistentIDKey = "Persistent ID";
inline constexpr std::string_view OVMelvanoVisibleKey = "Visible";
inline constexpr std::string_view OVMelvanoPlaylistIDKey = "Playlist ID";
inline constexpr std::string_view OVMelvanoVideosKey = "Videos";
inline constexpr std::string_view OVMelvanoPlaylistPersistentIDKey = "Playlist Persistent ID";
inline constexpr std::string_view OVMelvanoParentPersistentIDKey = "Parent Persistent ID";
inline constexpr std::string_view OVMelvanoPlaylistsKey = "Playlists";
inline constexpr std::string_view OVMelvanoTracksKey = "Tracks";
inline constexpr std::string_view OVMelvanoNameKey = "Name";
inline constexpr std::string_view OVMelvanoPlaylistItemsKey = "Playlist Items";
inline constexpr std::string_view OVMelvanoTrackIDKey = "Track ID";
inline constexpr std::string_view OVMelvanoMajorVersionKey = "Major Version";
inline constexpr std::string_view OVMelvanoMinorVersionKey = "Minor Version";
inline constexpr std::string_view OVMelvanoFeaturesKey = "Features";
inline constexpr std::string_view OVMelvanoAppVersionKey = "Application Version";
/// The player's pasteboard flavor (four-character code "mlvx"): a library-shaped property list.
inline constexpr std::string_view OVMelvanoPasteboardFlavorType = "CorePasteboardFlavorType 0x6D6C7678";

// Media types.
inline constexpr unsigned OVMediaTypeAudio = 1;
inline constexpr unsigned OVMediaTypeVideo = 3;
