//===- LiveReloadTest.cpp - the plug-in following its library on real files ---*- C++ -*-===//
//
// The real inotify watcher and a real plug-in object: the test thread is the main thread
// and drives the main loop while loads run, waiting on the published tree.
//===----------------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TestEnvironment.h"
#include "core/OVMediaManagerInternal.h"
#include "core/OVMelvanoPlugin.h"
#include "host/OVConstants.h"
#include "host/OVPluginManager.h"
#include "host/linux/OVInotifyPathWatcher.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistDocument.h"
#include "platform/plist/PlistWriter.h"
#include "platform/services/Preferences.h"
#include "platform/system/RunLoop.h"
#include "tests/host/linux/RecordingObserver.h"
#include "tests/host/linux/WatcherTestSupport.h"

namespace {

using namespace std::chrono_literals;
using ov::platform::MainRunLoop;
using ov::plist::MutableValue;
using ovtest::RecordingObserver;
using ovtest::TempFolder;

constexpr auto kLimit = 20s;

// Set up by main before anything reads the preferences or the watcher.
std::shared_ptr<OVInotifyPathWatcher> gWatcher;

/// A small library whose master playlist is called name, with tracks tracks.
std::string libraryText(const std::string& name, int tracks) {
    MutableValue root = MutableValue::dictionary();
    root.set("Major Version", MutableValue::integer(1));
    root.set("Application Version", MutableValue::string("12.9.5.5"));
    root.set("Music Folder", MutableValue::string("file:///music/"));
    MutableValue trackTable = MutableValue::dictionary();
    MutableValue items = MutableValue::array();
    for (int id = 1; id <= tracks; ++id) {
        MutableValue track = MutableValue::dictionary();
        track.set("Track ID", MutableValue::integer(id));
        track.set("Name", MutableValue::string(name + " song " + std::to_string(id)));
        track.set("Kind", MutableValue::string("MPEG audio file"));
        track.set("Total Time", MutableValue::integer(180000));
        track.set("Location", MutableValue::string("file:///music/" + std::to_string(id) + ".mp3"));
        trackTable.set(std::to_string(id), std::move(track));
        MutableValue item = MutableValue::dictionary();
        item.set("Track ID", MutableValue::integer(id));
        items.append(std::move(item));
    }
    root.set("Tracks", std::move(trackTable));
    MutableValue master = MutableValue::dictionary();
    master.set("Name", MutableValue::string(name));
    master.set("Master", MutableValue::boolean(true));
    master.set("Playlist ID", MutableValue::integer(100));
    master.set("Playlist Persistent ID", MutableValue::string("00000000000000A1"));
    master.set("Playlist Items", std::move(items));
    MutableValue playlists = MutableValue::array();
    playlists.append(std::move(master));
    root.set("Playlists", std::move(playlists));
    return ov::plist::writeXml(ov::plist::build(root)->root());
}

std::string preferencesText(const std::string& libraryPath) {
    MutableValue list = MutableValue::array();
    list.append(MutableValue::string(libraryPath));
    MutableValue root = MutableValue::dictionary();
    root.set(OVTavrosPrefsMelvanoKey, std::move(list));
    return ov::plist::writeXml(ov::plist::build(root)->root());
}

class LiveReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_folder.path().empty());
        gWatcher->setSettleTime(20ms);
        _library = _folder / "Melvano Library.xml";
        _sentinel = _folder / "sentinel";
        ovtest::writeFile(_sentinel, "0");
    }

    void TearDown() override {
        if (_plugin) {
            waitUntilIdle();
            _plugin->removeObserver(_rootToken);
            OVPluginManager::sharedPluginManager().removePlugin(_plugin.get());
            // A report still being delivered may have started a load that holds the
            // plug-in: it must be gone while the watcher it registered with is the shared
            // one, or its end would not wait for that report.
            std::weak_ptr<OVMelvanoPlugin> plugin = _plugin;
            _plugin.reset();
            EXPECT_TRUE(MainRunLoop::standard().runUntil([&] { return plugin.expired(); }, kLimit));
        }
        // The next test starts without the preferences of this one.
        std::filesystem::remove(OVTavrosPrefsFilePath());
        ov::platform::PreferencesStore::standard().synchronize();
    }

    /// Makes the plug-in the way a host does and loads it with automatic reload on.
    void startPlugin(bool expectTree = true) {
        _plugin = OVMelvanoPlugin::create();
        ASSERT_NE(_plugin, nullptr);
        _rootToken = _plugin->addObserver([](std::string_view key, ov::platform::ChangePhase phase) {
            if (key == "rootMediaGroup" && phase == ov::platform::ChangePhase::Did) MainRunLoop::standard().wakeUp();
        });
        OVPluginManager::sharedPluginManager().addPlugin(_plugin);
        _plugin->setAutoReloadEnabled(true);
        _plugin->beginHosting();
        if (expectTree) {
            ASSERT_TRUE(waitForNewTree(nullptr));
        }
    }

    /// Writes a library file with a date of its own. Linux may give a file made within
    /// one clock tick of another's last change the very same date (a coarse clock for
    /// new files), and the plug-in tells a new library file by its date alone.
    void writeLibrary(const std::string& path, const std::string& text, bool byRename = false) {
        const long date = 1'700'000'000 + ++_dates;
        if (byRename) {
            ovtest::writeFile(path + ".new", text);
            ASSERT_TRUE(ovtest::setFileTimes(path + ".new", date));
            std::filesystem::rename(path + ".new", path);
        } else {
            ovtest::writeFile(path, text);
            ASSERT_TRUE(ovtest::setFileTimes(path, date));
        }
    }

    void writePreferences(const std::string& libraryPath, bool byRename = false) {
        const std::string path = OVTavrosPrefsFilePath();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        if (byRename) ovtest::replaceByRename(path, preferencesText(libraryPath));
        else ovtest::writeFile(path, preferencesText(libraryPath));
        ov::platform::PreferencesStore::standard().synchronize();
    }

    bool waitForNewTree(const OVMediaGroupPtr& previous) {
        return MainRunLoop::standard().runUntil(
            [&] {
                auto root = _plugin->rootMediaGroup();
                return root != nullptr && root != previous;
            },
            kLimit);
    }

    bool waitUntilIdle() {
        return MainRunLoop::standard().runUntil([&] { return !_plugin->isLoading() && !_plugin->_isLoadDataQueued(); },
                                                kLimit);
    }

    // Every report that the watcher had due when this is called has reached the plug-in,
    // and the loads it started have ended: reports come one at a time, in the order their
    // paths fell quiet, and the sentinel falls quiet last.
    void settle() {
        RecordingObserver sentinel(gWatcher.get());
        gWatcher->watchPath(_sentinel, &sentinel);
        ovtest::appendFile(_sentinel, "x");
        ASSERT_TRUE(sentinel.waitForReports(_sentinel, 1, kLimit));
        ASSERT_TRUE(waitUntilIdle());
    }

    TempFolder _folder{"ovwatch"};
    std::string _library;
    std::string _sentinel;
    std::shared_ptr<OVMelvanoPlugin> _plugin;
    std::uint64_t _rootToken = 0;
    long _dates = 0;
};

TEST_F(LiveReloadTest, InPlaceRewriteGivesANewTree) {
    writeLibrary(_library, libraryText("Library one", 3));
    writePreferences(_library);
    startPlugin();
    auto first = _plugin->rootMediaGroup();

    writeLibrary(_library, libraryText("Library two", 5));
    ASSERT_TRUE(waitForNewTree(first));
    settle();
    EXPECT_EQ(_plugin->mediaObjects().size(), 5u);
}

TEST_F(LiveReloadTest, WriteNewThenRenameGivesANewTreeAndStaysWatched) {
    writeLibrary(_library, libraryText("Library one", 3));
    writePreferences(_library);
    startPlugin();
    auto first = _plugin->rootMediaGroup();

    writeLibrary(_library, libraryText("Library two", 4), /*byRename=*/true);
    ASSERT_TRUE(waitForNewTree(first));
    settle();
    EXPECT_EQ(_plugin->mediaObjects().size(), 4u);

    auto second = _plugin->rootMediaGroup();
    writeLibrary(_library, libraryText("Library three", 6), /*byRename=*/true);
    ASSERT_TRUE(waitForNewTree(second));
    settle();
    EXPECT_EQ(_plugin->mediaObjects().size(), 6u);
}

TEST_F(LiveReloadTest, DeleteKeepsTheTreeAndRecreateGivesANewOne) {
    writeLibrary(_library, libraryText("Library one", 3));
    writePreferences(_library);
    startPlugin();
    auto first = _plugin->rootMediaGroup();

    std::filesystem::remove(_library);
    settle();
    EXPECT_EQ(_plugin->rootMediaGroup(), first);

    writeLibrary(_library, libraryText("Library two", 2));
    ASSERT_TRUE(waitForNewTree(first));
    settle();
    EXPECT_EQ(_plugin->mediaObjects().size(), 2u);
}

TEST_F(LiveReloadTest, LibraryThatAppearsInAFolderThatHadNone) {
    writePreferences(_library);
    startPlugin(/*expectTree=*/false);
    settle();
    EXPECT_EQ(_plugin->rootMediaGroup(), nullptr);

    writeLibrary(_library, libraryText("Library one", 3));
    ASSERT_TRUE(waitForNewTree(nullptr));
    settle();
    EXPECT_EQ(_plugin->mediaObjects().size(), 3u);

    // The watches were rebuilt on the file itself: its edits are followed from now on.
    auto first = _plugin->rootMediaGroup();
    writeLibrary(_library, libraryText("Library two", 4), /*byRename=*/true);
    ASSERT_TRUE(waitForNewTree(first));
}

struct MoveCase {
    const char* name;
    bool byRename;
    friend void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }
};

class LibraryMoveTest : public LiveReloadTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(LibraryMoveTest, NewLocationInThePreferencesIsFollowed) {
    writeLibrary(_library, libraryText("Library one", 3));
    writePreferences(_library);
    startPlugin();
    auto first = _plugin->rootMediaGroup();

    std::filesystem::create_directories(_folder / "moved");
    const std::string moved = _folder / "moved/Melvano Library.xml";
    writeLibrary(moved, libraryText("Library moved", 7));
    writePreferences(moved, GetParam().byRename);
    ASSERT_TRUE(waitForNewTree(first));
    settle();
    EXPECT_EQ(_plugin->dBasePath(), moved);
    EXPECT_EQ(_plugin->mediaObjects().size(), 7u);

    // The new file is watched, the old one no longer.
    auto second = _plugin->rootMediaGroup();
    writeLibrary(_library, libraryText("Library old", 1));
    settle();
    EXPECT_EQ(_plugin->rootMediaGroup(), second);
    writeLibrary(moved, libraryText("Library moved again", 8));
    ASSERT_TRUE(waitForNewTree(second));
}

INSTANTIATE_TEST_SUITE_P(Preferences, LibraryMoveTest,
                         ::testing::Values(MoveCase{"InPlace", false}, MoveCase{"ByRename", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveReloadTest, BurstOfWritesGivesOneReload) {
    writeLibrary(_library, libraryText("Library one", 3));
    writePreferences(_library);
    startPlugin();
    // Long enough that a slow machine's pauses between the writes stay under it.
    gWatcher->setSettleTime(300ms);

    std::mutex lock;
    std::vector<OVMediaGroupPtr> published;
    auto token = _plugin->addObserver([&](std::string_view key, ov::platform::ChangePhase phase) {
        if (key != "rootMediaGroup" || phase != ov::platform::ChangePhase::Did) return;
        std::lock_guard guard(lock);
        published.push_back(_plugin->rootMediaGroup());
    });
    const std::string text = libraryText("Library burst", 9);
    for (int i = 0; i < 50; ++i) {
        // A player writing a large file: the file grows in pieces.
        if (i == 0) ovtest::writeFile(_library, "");
        const std::size_t piece = (text.size() + 49) / 50;
        if (i * piece < text.size()) ovtest::appendFile(_library, text.substr(i * piece, piece));
    }
    ASSERT_TRUE(ovtest::setFileTimes(_library, 1'800'000'000));
    settle();
    _plugin->removeObserver(token);
    std::lock_guard guard(lock);
    EXPECT_EQ(published.size(), 1u);
    EXPECT_EQ(_plugin->mediaObjects().size(), 9u);
}

TEST_F(LiveReloadTest, TouchWithTheOldDateGivesNoReload) {
    writeLibrary(_library, libraryText("Library one", 3));
    ASSERT_TRUE(ovtest::setFileTimes(_library, 1'500'000'000, 250'000'000));
    writePreferences(_library);
    startPlugin();
    auto first = _plugin->rootMediaGroup();

    ASSERT_TRUE(ovtest::setFileTimes(_library, 1'500'000'000, 250'000'000));
    settle();
    EXPECT_EQ(_plugin->rootMediaGroup(), first);

    // A new date is a change even when the bytes are the same.
    ASSERT_TRUE(ovtest::setFileTimes(_library, 1'600'000'000));
    ASSERT_TRUE(waitForNewTree(first));
}

TEST_F(LiveReloadTest, UnloadKeepsTheWatches) {
    writeLibrary(_library, libraryText("Library one", 3));
    writePreferences(_library);
    startPlugin();

    _plugin->unloadData();
    ASSERT_TRUE(MainRunLoop::standard().runUntil([&] { return _plugin->rootMediaGroup() == nullptr; }, kLimit));
    writeLibrary(_library, libraryText("Library two", 4));
    ASSERT_TRUE(waitForNewTree(nullptr));
    settle();
    EXPECT_EQ(_plugin->mediaObjects().size(), 4u);
}

TEST_F(LiveReloadTest, LoadAfterUnloadReadsTheUnchangedFileInFull) {
    writeLibrary(_library, libraryText("Library one", 3));
    writePreferences(_library);
    startPlugin();
    auto first = _plugin->rootMediaGroup();

    _plugin->unloadData();
    // The unload worker empties the tree and then marks it stale; a load asked for in
    // between finds nothing stale and does nothing.
    ASSERT_TRUE(MainRunLoop::standard().runUntil(
        [&] { return _plugin->rootMediaGroup() == nullptr && _plugin->needsReload(); }, kLimit));
    ASSERT_TRUE(waitUntilIdle());
    _plugin->loadData();
    ASSERT_TRUE(waitForNewTree(nullptr));
    EXPECT_NE(_plugin->rootMediaGroup(), first);
    EXPECT_EQ(_plugin->mediaObjects().size(), 3u);
}

}  // namespace

ovtest::TestEnvironmentOptions ovtest::testEnvironmentOptions() {
    return {.name = "ovwatch",
            .mainThread = true,
            .setUp =
                [](const TestEnvironment&) {
                    gWatcher = std::make_shared<OVInotifyPathWatcher>();
                    OVPathWatcher::setSharedPathWatcher(gWatcher);
                    OVMediaManager::installLoadMachinery(&OVMediaManagerInternalMachinery());
                },
            .tearDown =
                [] {
                    OVPathWatcher::setSharedPathWatcher(nullptr);
                    gWatcher.reset();
                }};
}
