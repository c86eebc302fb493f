//===- OVConstants.cpp - the group kinds and the shared preferences path ---*- C++ -*-===//
#include "host/OVConstants.h"

#include "platform/services/Preferences.h"
#include "platform/system/Files.h"

// constinit: a library loaded into another program runs no static constructors, and a
// string_view member alone does not make the compiler initialise these at compile time.
#define OV_TYPE_IDENTIFIER(NAME) \
    constinit const OVTypeIdentifier OV##NAME##TypeIdentifier { #NAME }
OV_TYPE_IDENTIFIER(MelvanoRootGroup);
OV_TYPE_IDENTIFIER(MelvanoPlaylist);
OV_TYPE_IDENTIFIER(MelvanoSmartPlaylist);
OV_TYPE_IDENTIFIER(MelvanoPurchasedPlaylist);
OV_TYPE_IDENTIFIER(MelvanoFestrelPlaylist);
OV_TYPE_IDENTIFIER(MelvanoPodcastPlaylist);
OV_TYPE_IDENTIFIER(MelvanoVideoPlaylist);
OV_TYPE_IDENTIFIER(MelvanoFolderPlaylist);
OV_TYPE_IDENTIFIER(MelvanoMoviesPlaylist);
OV_TYPE_IDENTIFIER(MelvanoZumoGamesPlaylist);
OV_TYPE_IDENTIFIER(MelvanoTVShowsPlaylist);
OV_TYPE_IDENTIFIER(MelvanoAudioBooksPlaylist);
OV_TYPE_IDENTIFIER(MelvanoMusicPlaylist);
OV_TYPE_IDENTIFIER(MelvanoQuilloPlaylist);
OV_TYPE_IDENTIFIER(MelvanoSavedQuilloPlaylist);
OV_TYPE_IDENTIFIER(MelvanoMelvanoUPlaylist);
#undef OV_TYPE_IDENTIFIER

namespace {

std::string contractTilde(std::string path) {
    std::string home = ov::platform::homeDirectory();
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (home.empty() || home == "/") return path;
    if (path == home) return "~";
    if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

}  // namespace

std::string OVTavrosPrefsPath() {
    // Worked out on each call: a host may point the store at another folder at any time
    // before it makes the plug-in.
    return contractTilde(OVTavrosPrefsFilePath());
}

// The very file the store reads and writes, so that a reader, the watcher and a writer
// can never name two different files (expanding the shown text back would, for a
// folder given with a literal tilde).
std::string OVTavrosPrefsFilePath() {
    return ov::platform::PreferencesStore::standard().pathForDomain(OVTavrosPrefsDomainName);
}
