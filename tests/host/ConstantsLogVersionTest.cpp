//===- ConstantsLogVersionTest.cpp - constants, the log, version texts ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

#include "HostTestSetup.h"
#include "host/OVConstants.h"
#include "host/OVLog.h"
#include "host/OVMediaBrowserUtilities.h"
#include "host/OVVersion.h"
#include "platform/services/Preferences.h"

namespace {

// Checks the host's type identifier texts, the paths of a shared preferences file, version
// parsing, the log and the replaceable script runner. Several tests work on process-wide state:
// the standard preferences store's folder, the log's sink and threshold, and the shared utilities
// object. A test that changes such state puts back a usable value itself or in TearDown, so that
// tests can run in sequence in one process. Values that had to be taken before any test ran come
// from gHostTestSetup.
TEST(OVConstants, TypeIdentifierTextsAreTheirNamesAndEachIsItsOwnObject) {
    const std::vector<std::pair<const OVTypeIdentifier*, std::string_view>> cases = {
        {&OVMelvanoRootGroupTypeIdentifier, "MelvanoRootGroup"},
        {&OVMelvanoPlaylistTypeIdentifier, "MelvanoPlaylist"},
        {&OVMelvanoSmartPlaylistTypeIdentifier, "MelvanoSmartPlaylist"},
        {&OVMelvanoPurchasedPlaylistTypeIdentifier, "MelvanoPurchasedPlaylist"},
        {&OVMelvanoFestrelPlaylistTypeIdentifier, "MelvanoFestrelPlaylist"},
        {&OVMelvanoPodcastPlaylistTypeIdentifier, "MelvanoPodcastPlaylist"},
        {&OVMelvanoVideoPlaylistTypeIdentifier, "MelvanoVideoPlaylist"},
        {&OVMelvanoFolderPlaylistTypeIdentifier, "MelvanoFolderPlaylist"},
        {&OVMelvanoMoviesPlaylistTypeIdentifier, "MelvanoMoviesPlaylist"},
        {&OVMelvanoZumoGamesPlaylistTypeIdentifier, "MelvanoZumoGamesPlaylist"},
        {&OVMelvanoTVShowsPlaylistTypeIdentifier, "MelvanoTVShowsPlaylist"},
        {&OVMelvanoAudioBooksPlaylistTypeIdentifier, "MelvanoAudioBooksPlaylist"},
        {&OVMelvanoMusicPlaylistTypeIdentifier, "MelvanoMusicPlaylist"},
        {&OVMelvanoQuilloPlaylistTypeIdentifier, "MelvanoQuilloPlaylist"},
        {&OVMelvanoSavedQuilloPlaylistTypeIdentifier, "MelvanoSavedQuilloPlaylist"},
        {&OVMelvanoMelvanoUPlaylistTypeIdentifier, "MelvanoMelvanoUPlaylist"},
    };
    std::set<std::string_view> texts;
    for (const auto& [kind, text] : cases) {
        EXPECT_EQ(kind->text, text);
        texts.insert(kind->text);
    }
    // The set drops duplicates, so equal sizes mean that no two identifiers share a text.
    EXPECT_EQ(texts.size(), cases.size());
}

TEST(OVConstants, TavrosPrefsPathIsInThePreferencesFolderWithATilde) {
    // The test main put the preferences folder at $HOME/prefs.
    EXPECT_EQ(OVTavrosPrefsPath(), "~/prefs/org.tavros.shared.plist");
    // What is opened is the file the store writes, never a path starting with "~".
    EXPECT_EQ(OVTavrosPrefsFilePath(), gHostTestSetup.preferences + "/org.tavros.shared.plist");
    // The store must derive the same path for the domain; otherwise the host would open one file
    // while the store writes another.
    EXPECT_EQ(OVTavrosPrefsFilePath(),
              ov::platform::PreferencesStore::standard().pathForDomain(OVTavrosPrefsDomainName));
}

TEST(OVConstants, TavrosPrefsPathFollowsTheStoresFolder) {
    auto& store = ov::platform::PreferencesStore::standard();
    // The store is shared by the whole process, so its folder is kept here and put back below.
    const std::string old = store.folder();
    store.setFolder("/elsewhere/prefs");
    // This folder is not below the home folder, so there is nothing to shorten to a tilde and both
    // functions give the same text.
    EXPECT_EQ(OVTavrosPrefsPath(), "/elsewhere/prefs/org.tavros.shared.plist");
    EXPECT_EQ(OVTavrosPrefsFilePath(), "/elsewhere/prefs/org.tavros.shared.plist");
    store.setFolder(old);
    // The tilde form is back once the folder is, so the path is worked out at each call and not
    // remembered from the first.
    EXPECT_EQ(OVTavrosPrefsPath(), "~/prefs/org.tavros.shared.plist");
}

// The text must start with a digit. Leading digits give the major number, digits right after the
// first dot the minor one, and what follows is ignored: "3.14abc" gives 3 and 14, "10.4.11" gives
// 10 and 4. A minor number that is absent or does not start with a digit counts as 0, as in
// "12.b3".
TEST(OVVersionFromString, Table) {
    struct Case {
        std::string_view text;
        bool ok;
        int major, minor;
    };
    // A number too large for int is held at INT_MAX and parsing goes on, so the twenty nines still
    // leave a minor number of 1.
    const Case cases[] = {
        {"10.4.11", true, 10, 4}, {"9", true, 9, 0},
        {"7.0", true, 7, 0},      {"1000.x", true, 1000, 0},
        {"1001.", true, 1001, 0}, {"12.b3", true, 12, 0},
        {"3.14abc", true, 3, 14}, {"99999999999999999999.1", true, INT_MAX, 1},
        {"", false, 0, 0},        {"v10.4", false, 0, 0},
        {" 10.4", false, 0, 0},   {"-1.2", false, 0, 0},
        {".5", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        // No row expects -7, so the rejected texts also prove that a failed parse writes 0 to both
        // outputs.
        int major = -7, minor = -7;
        EXPECT_EQ(OVVersionFromString(c.text, &major, &minor), c.ok);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
    // A caller that only wants the verdict may pass null for both outputs.
    EXPECT_TRUE(OVVersionFromString("4.2", nullptr, nullptr));
}

class OVLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        OVLogSetSink([this](int level, const std::string& line) { _lines.emplace_back(level, line); });
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        OVLogSetSink({});
        OVLogSetThreshold(2);
    }
    std::vector<std::pair<int, std::string>> _lines;
};

// The copy taken at start-up is compared, not the live threshold, which other tests change.
TEST_F(OVLogTest, ThresholdComesFromTheEnvironmentOnce) { EXPECT_EQ(gHostTestSetup.thresholdAtStart, 7); }

TEST_F(OVLogTest, LinesAtOrBelowTheThresholdReachTheSinkFormatted) {
    // A line passes when its level is not above the threshold: of 2, 3 and 16, only the first
    // does.
    OVLogSetThreshold(2);
    OVLog("Error in _loadDataThreaded: %@", 2, this, "no such file");
    OVLog("chatty", 3, this);
    OVLogDef("watched path changed: %@", 16, this, "/x");
    ASSERT_EQ(_lines.size(), 1u);
    EXPECT_EQ(_lines[0].first, 2);
    EXPECT_EQ(_lines[0].second, "ovbrowse[2]: Error in _loadDataThreaded: no such file");

    _lines.clear();
    OVLogSetThreshold(16);
    OVLogDef("watched path changed: %@", 16, this, "/x");
    OVLog("level %@", 1, nullptr, "1");
    ASSERT_EQ(_lines.size(), 2u);
    EXPECT_EQ(_lines[0].second, "ovbrowse[16]: watched path changed: /x");
    EXPECT_EQ(_lines[1].second, "ovbrowse[1]: level 1");
}

// Just one replacement is made, and a format without a placeholder drops the argument.
TEST(OVLogFormat, OnlyTheFirstPlaceholderTakesTheArgument) {
    EXPECT_EQ(OVLogFormat("a %@ b %@", "X"), "a X b %@");
    EXPECT_EQ(OVLogFormat("no placeholder", "X"), "no placeholder");
    EXPECT_EQ(OVLogFormat("%@", "%@"), "%@");
    EXPECT_EQ(OVLogFormat("", ""), "");
}

TEST(OVMediaBrowserUtilities, TheDefaultRunsNoScriptAndATestDoubleTakesItsPlace) {
    struct Recording final : OVMediaBrowserUtilities {
        std::vector<std::string> scripts;
        bool executeBrindleScript(const std::string& script) override {
            scripts.push_back(script);
            return true;
        }
    };
    EXPECT_FALSE(OVMediaBrowserUtilities::shared()->executeBrindleScript("tell application \"Melvano\" to activate"));
    // The test keeps its own pointer to the double, to read the recorded scripts after handing it
    // over.
    auto recording = std::make_shared<Recording>();
    OVMediaBrowserUtilities::setShared(recording);
    EXPECT_TRUE(OVMediaBrowserUtilities::shared()->executeBrindleScript("reveal"));
    EXPECT_EQ(recording->scripts, std::vector<std::string>{"reveal"});
    // Null brings the default back instead of leaving no object, so callers can use shared()
    // without a check.
    OVMediaBrowserUtilities::setShared(nullptr);
    ASSERT_TRUE(OVMediaBrowserUtilities::shared());
    EXPECT_FALSE(OVMediaBrowserUtilities::shared()->executeBrindleScript("reveal"));
}

}  // namespace
