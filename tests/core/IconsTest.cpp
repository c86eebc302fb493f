//===- IconsTest.cpp - identity, media types, the root icon and the icon tables ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "host/OVMediaBrowserImageManager.h"
#include "platform/image/Image.h"
#include "platform/services/Bundle.h"
#include "platform/system/SystemLog.h"

namespace {

using ov::plist::MutableValue;

// Checks which images the plug-in hands out and the fixed answers it gives about itself. The
// fixture gives each test a new plug-in bound to the test icon bundle and clears the "mlvh" entry
// in the application registry, since the root icon comes from that application when it is
// registered and from the bundle otherwise. Group and track icons are chosen by name from the
// major version, so tests set the version before asking. The root icon is kept per object once
// found, which is why tests of its source make plug-ins of their own.
constexpr std::string_view kRegistryDomain = "applications";  // applications.plist

class IconsTest : public testing::Test {
protected:
    // The registry entry goes first, so that the root icon comes from the bundle unless a test
    // registers an application. A new plug-in for each test also means that no root icon kept by
    // an earlier one is seen.
    void SetUp() override {
        setRegisteredApplication(std::nullopt);
        plugin = OVMelvanoPlugin::create();
        plugin->setPluginBundle(ov::platform::Bundle::atPath(OVTEST_ICON_BUNDLE));
        ASSERT_TRUE(plugin->pluginBundle());
    }
    // The preferences store is shared by the whole process and outlives the fixture, so an entry
    // left here would change the root icon in later tests.
    void TearDown() override { setRegisteredApplication(std::nullopt); }

    /// Registers (or with none, forgets) the application "mlvh" at folder.
    static void setRegisteredApplication(std::optional<std::string> folder) {
        // Stays empty when no folder is given, and storing an empty value removes the key.
        std::optional<MutableValue> entry;
        if (folder) {
            entry = MutableValue::dictionary();
            entry->set("Path", MutableValue::string(*folder));
        }
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(coretest::store().setValueForKey("mlvh", std::move(entry), kRegistryDomain));
    }

    std::shared_ptr<OVMelvanoPlugin> plugin;
};

// Columns: versions -3, 0, 8, 9, 10 and 11.
constexpr std::array<int, 6> kVersions = {-3, 0, 8, 9, 10, 11};
// One kind and its expected image names; names[i] belongs to kVersions[i], so the two arrays must
// keep the same order and length.
struct IconRow {
    const OVTypeIdentifier* kind;
    std::array<const char*, 6> names;
};
// Versions up to 8, negative ones included, share a name, and 10 and 11 share one. In between,
// rows differ: the plain playlist changes at 9 and again at 10, the movies playlist only at 10,
// the folder only at 9, and the Festrel row not at all. Kinds are held by address, because the
// lookup goes by the constant itself and not by its text.
const IconRow kIconRows[] = {
    {&OVMelvanoPlaylistTypeIdentifier,
     {"MBMelvano7Playlist", "MBMelvano7Playlist", "MBMelvano7Playlist", "playlist", "playlist_10", "playlist_10"}},
    {&OVMelvanoSmartPlaylistTypeIdentifier,
     {"MBMelvano7SmartPlaylist", "MBMelvano7SmartPlaylist", "MBMelvano7SmartPlaylist", "smartplaylist",
      "smartplaylist_10", "smartplaylist_10"}},
    {&OVMelvanoPurchasedPlaylistTypeIdentifier,
     {"MBMelvano7PurchasedPlaylist", "MBMelvano7PurchasedPlaylist", "MBMelvano7PurchasedPlaylist", "purchased",
      "purchased_10", "purchased_10"}},
    {&OVMelvanoFestrelPlaylistTypeIdentifier,
     {"MBMelvano7Festrel", "MBMelvano7Festrel", "MBMelvano7Festrel", "MBMelvano7Festrel", "MBMelvano7Festrel",
      "MBMelvano7Festrel"}},
    {&OVMelvanoPodcastPlaylistTypeIdentifier,
     {"MBMelvano7PodcastsPlaylist", "MBMelvano7PodcastsPlaylist", "MBMelvano7PodcastsPlaylist", "podcasts",
      "podcasts_10", "podcasts_10"}},
    {&OVMelvanoVideoPlaylistTypeIdentifier,
     {"MBMelvanoVideos", "MBMelvanoVideos", "MBMelvanoVideos", "movies", "movies", "movies"}},
    {&OVMelvanoFolderPlaylistTypeIdentifier,
     {"MBMelvano7Folder", "MBMelvano7Folder", "MBMelvano7Folder", "Melvano9_Folder", "Melvano9_Folder",
      "Melvano9_Folder"}},
    {&OVMelvanoMoviesPlaylistTypeIdentifier,
     {"MBMelvanoMoviesPlaylist", "MBMelvanoMoviesPlaylist", "MBMelvanoMoviesPlaylist", "MBMelvanoMoviesPlaylist",
      "MBMelvanoMoviesPlaylist_10", "MBMelvanoMoviesPlaylist_10"}},
    {&OVMelvanoTVShowsPlaylistTypeIdentifier,
     {"MBMelvanoTVShowsPlaylist", "MBMelvanoTVShowsPlaylist", "MBMelvanoTVShowsPlaylist", "MBMelvanoTVShowsPlaylist",
      "MBMelvanoTVShowsPlaylist_10", "MBMelvanoTVShowsPlaylist_10"}},
    {&OVMelvanoAudioBooksPlaylistTypeIdentifier,
     {"MBMelvanoAudiobooksPlaylist", "MBMelvanoAudiobooksPlaylist", "MBMelvanoAudiobooksPlaylist", "audiobooks",
      "audiobooks_10", "audiobooks_10"}},
    {&OVMelvanoMusicPlaylistTypeIdentifier,
     {"MBMelvanoMusicPlaylist", "MBMelvanoMusicPlaylist", "MBMelvanoMusicPlaylist", "MBMelvanoMusicPlaylist",
      "MBMelvanoMusicPlaylist_10", "MBMelvanoMusicPlaylist_10"}},
    {&OVMelvanoQuilloPlaylistTypeIdentifier,
     {"MBQuilloPlaylist", "MBQuilloPlaylist", "MBQuilloPlaylist", "MBQuilloPlaylist", "MBQuilloPlaylist_10",
      "MBQuilloPlaylist_10"}},
    {&OVMelvanoSavedQuilloPlaylistTypeIdentifier,
     {"MBQuilloPlaylist", "MBQuilloPlaylist", "MBQuilloPlaylist", "quilloplaylist", "quilloplaylist_10",
      "quilloplaylist_10"}},
    {&OVMelvanoMelvanoUPlaylistTypeIdentifier,
     {"MelvanoU", "MelvanoU", "MelvanoU", "MelvanoU", "MelvanoU_10", "MelvanoU_10"}},
};

TEST_F(IconsTest, GroupIconsByKindAndVersion) {
    const OVImagePtr root = plugin->rootMediaGroupIcon();
    ASSERT_TRUE(root);
    for (std::size_t column = 0; column < kVersions.size(); ++column) {
        // The same plug-in goes through all the versions, so a group icon remembered from an
        // earlier column would fail here. At version 9 the plain playlist must give "playlist",
        // and in the next column "playlist_10".
        plugin->setMajorAppVersion(kVersions[column]);
        SCOPED_TRACE("version " + std::to_string(kVersions[column]));
        // Compared by pointer with the icon fetched before the loop: the root icon must be the
        // same object whatever the version.
        EXPECT_EQ(plugin->iconForMediaGroupTypeIdentifier(&OVMelvanoRootGroupTypeIdentifier), root);
        for (const IconRow& row : kIconRows) {
            SCOPED_TRACE(std::string(row.kind->text));
            const OVImagePtr icon = plugin->iconForMediaGroupTypeIdentifier(row.kind);
            // Stops the test before the null icon is dereferenced below, and names the image that
            // was not found.
            ASSERT_TRUE(icon) << "no image " << row.names[column];
            EXPECT_EQ(icon->name(), row.names[column]);
            // Group icons come as the image manager has them, not resized.
            EXPECT_EQ(icon, OVMediaBrowserImageManager::sharedInstance().imageNamed(row.names[column],
                                                                                    plugin->pluginBundle()));
        }
    }
}

TEST_F(IconsTest, KindsWithoutARowGoToTheBase) {
    // Same text as a kind with a row, but not the constant itself.
    const OVTypeIdentifier lookalike{OVMelvanoPlaylistTypeIdentifier.text};
    // The lookalike has the playlist's text at another address, so a lookup by text would wrongly
    // find an icon for it. The last entry is a null kind, which must also give no icon.
    for (OVGroupType kind : {&OVMelvanoZumoGamesPlaylistTypeIdentifier, &lookalike, OVGroupType{nullptr}}) {
        SCOPED_TRACE(kind ? std::string(kind->text) : "<none>");
        EXPECT_EQ(plugin->iconForMediaGroupTypeIdentifier(kind), nullptr);
    }
}

TEST_F(IconsTest, AnIconNameWithoutAnImageGivesNone) {
    // The preferences folder serves as a bundle that has no icon images. The kind still maps to
    // "playlist_10" at version 10, so this reaches the case where the name is known but the image
    // is not.
    plugin->setPluginBundle(ov::platform::Bundle::atPath(coretest::store().folder()));
    plugin->setMajorAppVersion(10);
    EXPECT_EQ(plugin->iconForMediaGroupTypeIdentifier(&OVMelvanoPlaylistTypeIdentifier), nullptr);
}

TEST_F(IconsTest, MediaObjectIconsByProtectionAndVersion) {
    struct Case {
        std::intptr_t version;
        bool isProtected;
        const char* name;
    };
    const Case cases[] = {
        {0, false, "MBMelvanoSong"},          {9, false, "MBMelvanoSong"},
        {10, false, "MBMelvanoSong_10"},      {0, true, "MBMelvanoProtectedSong"},
        {9, true, "MBMelvanoProtectedSong"},  {10, true, "MBMelvanoProtectedSong_10"},
        {-1, true, "MBMelvanoProtectedSong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the track is converted, so the check holds whether the icon is chosen at
        // conversion or on the later call. The name changes between 9 and 10, and -1 counts as an
        // old version.
        plugin->setMajorAppVersion(c.version);
        MutableValue track = MutableValue::dictionary();
        track.set("Track ID", MutableValue::integer(1));
        track.set("Name", MutableValue::string("Song"));
        track.set("Location", MutableValue::string("file:///music/Song.m4a"));
        track.set("Protected", MutableValue::boolean(c.isProtected));
        const OVMediaObjectPtr object = plugin->playlistTrackFromDictionary(ov::plist::buildHandle(track));
        ASSERT_TRUE(object);
        ASSERT_TRUE(object->icon());
        EXPECT_EQ(object->icon()->name(), c.name);
    }
}

TEST_F(IconsTest, RootIconFallsBackToTheBundlesImageAt16By16) {
    const OVImagePtr icon = plugin->rootMediaGroupIcon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->name(), "MBMelvanoAppIcon");
    EXPECT_EQ(icon->size(), (ov::platform::Size{16.0, 16.0}));
    EXPECT_TRUE(icon->scalesWhenResized());
    // The same pointer on a second call shows that the resized icon is kept and not built again.
    EXPECT_EQ(plugin->rootMediaGroupIcon(), icon);
    EXPECT_EQ(plugin->displayImage(), icon);

    // The image manager's shared image keeps its own size.
    const OVImagePtr shared =
        OVMediaBrowserImageManager::sharedInstance().imageNamed("MBMelvanoAppIcon", plugin->pluginBundle());
    ASSERT_TRUE(shared);
    // The icon is a separate object over the same bitmap. Giving the shared image the 16 by 16
    // size directly would change it for everyone else who gets it from the image manager.
    EXPECT_NE(shared, icon);
    EXPECT_EQ(shared->bitmap(), icon->bitmap());
    EXPECT_EQ(shared->size(), (ov::platform::Size{double(shared->bitmap()->width), double(shared->bitmap()->height)}));
    EXPECT_FALSE(shared->scalesWhenResized());
}

// Hosts ask from any thread, and the load worker asks as it builds the tree: the cache
// is made once and every caller gets the same image (ThreadSanitizer watches the rest).
TEST_F(IconsTest, RootIconFromSeveralThreadsAtOnce) {
    constexpr int kThreads = 4;
    // Each thread writes its own element, and the vector is read after the joins, so no lock is
    // needed.
    std::vector<OVImagePtr> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                OVImagePtr icon = plugin->rootMediaGroupIcon();
                // The first icon is the thread's reference. A different one later turns the slot
                // to null, and it stays null for the rest of the loop, so the checks after the
                // joins catch it.
                if (i == 0) seen[t] = icon;
                else if (icon != seen[t]) seen[t] = nullptr;
            }
        });
    for (auto& thread : threads) thread.join();
    ASSERT_NE(seen[0], nullptr);
    for (const OVImagePtr& icon : seen) EXPECT_EQ(icon, seen[0]);
}

TEST_F(IconsTest, RootIconComesFromTheRegisteredApplicationAndIsKept) {
    const std::string app = coretest::store().folder() + "/Melvano.app";
    std::filesystem::create_directories(app);
    // Overwriting lets the test run again over a folder left by a run that stopped early.
    std::filesystem::copy_file(std::string(OVTEST_ICON_BUNDLE) + "/Resources/MBMelvano7Folder.png", app + "/icon.png",
                               std::filesystem::copy_options::overwrite_existing);
    setRegisteredApplication(app);

    const auto fresh = OVMelvanoPlugin::create();
    fresh->setPluginBundle(plugin->pluginBundle());
    EXPECT_TRUE(fresh->appInstalled());
    const OVImagePtr icon = fresh->rootMediaGroupIcon();
    ASSERT_TRUE(icon);
    // The name is the application's path, which tells this icon from the bundle's
    // "MBMelvanoAppIcon".
    EXPECT_EQ(icon->name(), app);
    EXPECT_EQ(icon->size(), (ov::platform::Size{16.0, 16.0}));

    // Made once per object: a later change of the registry changes nothing.
    setRegisteredApplication(std::nullopt);
    // The installed check follows the registry at once, while the icon below is kept; the two are
    // meant to differ.
    EXPECT_FALSE(fresh->appInstalled());
    EXPECT_EQ(fresh->rootMediaGroupIcon(), icon);
    std::filesystem::remove_all(app);
}

TEST_F(IconsTest, NoRootIconIsNotRemembered) {
    const auto bare = OVMelvanoPlugin::create();
    EXPECT_FALSE(bare->appInstalled());
    // With neither an application nor a bundle there is no icon. That null must not be kept, or
    // the same object would still answer null after it gets its bundle below.
    EXPECT_EQ(bare->rootMediaGroupIcon(), nullptr);
    bare->setPluginBundle(plugin->pluginBundle());
    const OVImagePtr icon = bare->rootMediaGroupIcon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->name(), "MBMelvanoAppIcon");
}

TEST_F(IconsTest, DeprecatedEntryPointsLogEveryCall) {
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it has to be taken out before the test
    // returns.
    ov::platform::setSystemLogSink([&](std::string_view line) { lines.emplace_back(line); });
    const std::string image =
        "Call to deprecated method OVMelvanoPlugin::displayImage. Please update your code to use "
        "OVMelvanoPlugin:rootMediaGroupIcon:";
    const std::string name =
        "Call to deprecated method OVMelvanoPlugin::displayName. Please update your code to use "
        "OVMelvanoPlugin:rootMediaGroupTitle:";
    EXPECT_EQ(plugin->displayImage(), plugin->rootMediaGroupIcon());
    (void)plugin->displayImage();
    EXPECT_EQ(plugin->displayName(), "Melvano");
    ov::platform::setSystemLogSink({});
    // Two displayImage calls give two equal lines, so the message is not limited to the first use.
    // The direct rootMediaGroupIcon call adds none.
    EXPECT_EQ(lines, (std::vector<std::string>{image, image, name}));
}

TEST(IdentityTest, ConstantAnswers) {
    const auto plugin = OVMelvanoPlugin::create();
    EXPECT_EQ(plugin->uniqueID(), "Melvano Media Manager");
    EXPECT_EQ(plugin->rootMediaGroupTitle(), "Melvano");
    EXPECT_EQ(plugin->mediaTypesSupported(), 5u);
    EXPECT_EQ(plugin->maxRating(), 100);
    // Browser types 0, 2 and 3 have a mask and the other values tried give 0. The largest unsigned
    // value is there to catch a lookup that treats the type as signed or uses it as an unchecked
    // index.
    const std::pair<std::uintptr_t, std::uintptr_t> byBrowser[] = {
        {0, 5}, {1, 0}, {2, 4}, {3, 7}, {4, 0}, {1000, 0}, {~std::uintptr_t{0}, 0}};
    for (const auto& [browser, mask] : byBrowser)
        EXPECT_EQ(plugin->displayMediaTypesForBrowserType(browser), mask) << browser;
}

}  // namespace
