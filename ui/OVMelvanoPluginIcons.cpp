//===- OVMelvanoPluginIcons.cpp - the plug-in's identity, root icon and group icons ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

#include <string_view>

#include "host/OVConstants.h"
#include "host/OVMediaBrowserImageManager.h"
#include "platform/ApplicationRegistry.h"
#include "platform/Image.h"
#include "platform/SystemLog.h"

namespace {

constexpr std::uint32_t kMelvanoCreatorCode = 0x6D6C7668;  // "mlvh"

/// Icon names of one group kind, by the version that wrote the library.
struct GroupIconRow {
    OVGroupType kind;
    std::string_view from10;
    std::string_view at9;
    std::string_view upTo8;
};

// Searched in order, by identity; the root kind is answered before the table.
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

/// Media-object icon names: [protected][version above 9].
constexpr std::string_view kMediaObjectIcons[2][2] = {
    {"MBMelvanoSong", "MBMelvanoSong_10"},
    {"MBMelvanoProtectedSong", "MBMelvanoProtectedSong_10"},
};

constexpr std::string_view kAppIconName = "MBMelvanoAppIcon";

}  // namespace

OVImagePtr OVMelvanoPlugin::rootMediaGroupIcon() {
    std::lock_guard guard(*_appIconLock);
    if (_appIcon) return _appIcon;

    OVImagePtr icon;
    if (const auto application = ov::platform::findApplication(kMelvanoCreatorCode, std::nullopt, std::nullopt))
        icon = ov::platform::iconForFile(*application);
    if (!icon) icon = OVMediaBrowserImageManager::sharedInstance().imageNamed(kAppIconName, pluginBundle());
    if (!icon) return nullptr;  // nothing cached: the next call tries both sources again

    // The image manager hands the same image to every caller: size a copy of our own,
    // which shares the pixels.
    auto own = std::make_shared<ov::platform::OVImage>(icon->name(), icon->bitmap());
    own->setScalesWhenResized(true);
    own->setSize({16.0, 16.0});
    _appIcon = std::move(own);
    return _appIcon;
}

OVImagePtr OVMelvanoPlugin::displayImage() {
    ov::platform::systemLog(
        "Call to deprecated method OVMelvanoPlugin::displayImage. Please update your code to use "
        "OVMelvanoPlugin:rootMediaGroupIcon:");
    return rootMediaGroupIcon();
}

std::string OVMelvanoPlugin::displayName() {
    ov::platform::systemLog(
        "Call to deprecated method OVMelvanoPlugin::displayName. Please update your code to use "
        "OVMelvanoPlugin:rootMediaGroupTitle:");
    return rootMediaGroupTitle();
}

std::uintptr_t OVMelvanoPlugin::displayMediaTypesForBrowserType(std::uintptr_t browserType) const noexcept {
    switch (browserType) {
        case 0: return 5;
        case 2: return 4;
        case 3: return 7;
        default: return 0;
    }
}

OVImagePtr OVMelvanoPlugin::iconForMediaGroupTypeIdentifier(OVGroupType typeIdentifier) {
    if (typeIdentifier == &OVMelvanoRootGroupTypeIdentifier) return rootMediaGroupIcon();
    for (const GroupIconRow& row : kGroupIcons) {
        if (row.kind != typeIdentifier) continue;
        const std::intptr_t version = majorAppVersion();
        const std::string_view name = version >= 10 ? row.from10 : version == 9 ? row.at9 : row.upTo8;
        return iconNamed(name);
    }
    return OVMelvanoMediaManager::iconForMediaGroupTypeIdentifier(typeIdentifier);
}

OVImagePtr OVMelvanoPlugin::mediaObjectIcon(bool isProtected) const {
    return iconNamed(kMediaObjectIcons[isProtected][majorAppVersion() > 9]);
}
