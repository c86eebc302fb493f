//===- ArtworkTest.cpp - albumArtworkForTrack through a library that counts its calls ---*- C++ -*-===//
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "CoreTestSupport.h"
#include "TestFiles.h"
#include "core/MelvanoAccessSlots.h"
#include "platform/desktop/ApplicationFramework.h"
#include "platform/services/Bundle.h"
#include "platform/system/ChildProcess.h"
#include "platform/system/Files.h"
#include "platform/image/ImageDecoding.h"
#include "platform/image/PNGText.h"
#include "platform/desktop/Thumbnails.h"
#include "platform/system/URL.h"
#include "testlib/CountingAccessState.h"

namespace {

OVMediaObject track(unsigned mediaType, std::optional<std::string> persistentID) {
    OVMediaObject object(mediaType, "Track");
    if (persistentID) object.setAttribute(*persistentID, OVMelvanoPersistentIDKey);
    return object;
}

// Width and height differ, so a decoder that swapped them would be noticed.
std::string tinyPNG() {
    ov::platform::Bitmap bitmap;
    bitmap.width = 3;
    bitmap.height = 2;
    bitmap.rgba.assign(3 * 2 * 4, 0x80);
    return ov::platform::encodePNG(bitmap).value();
}

/// The name the thumbnail cache gives the file at path: the MD5 of its URI, in hex.
std::string thumbnailName(const std::string& path, const ovtest::TempFolder& folder) {
    const std::string uri = ov::platform::thumbnailURIForPath(path);
    ov::platform::ChildOptions options;
    // The URI goes in on standard input without a newline, which would change the digest.
    options.input = uri;
    options.standardOutputFile = folder / "md5.txt";
    if (!ov::platform::runChildProcess({"md5sum"}, options).succeeded()) return {};
    // md5sum prints the digest, then spaces and a file name. The first 32 characters are the
    // digest in hex.
    return ov::platform::readWholeFile(folder / "md5.txt").value_or("").substr(0, 32) + ".png";
}

/// Stores a width by height thumbnail of the file at path in the cache's folder, as the
/// desktop's thumbnailers store theirs.
void cacheThumbnail(const ovtest::TempFolder& folder, const std::string& cacheFolder, const std::string& path,
                    std::uint32_t width, std::uint32_t height) {
    // The file's real time and size are needed, because a cached thumbnail counts as current only
    // while its recorded modification time matches the file's.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    ov::platform::Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    // Widening the first factor makes the whole product size_t, so it is not computed in 32 bits.
    bitmap.rgba.assign(std::size_t{width} * height * 4, 0xC0);
    // These text entries tie the picture to its source file, as the desktop's thumbnail convention
    // asks. The time is in whole seconds.
    const std::optional<std::string> png = ov::platform::pngWithTextEntries(
        ov::platform::encodePNG(bitmap).value(), {{"Thumb::URI", ov::platform::thumbnailURIForPath(path)},
                                                  {"Thumb::MTime", std::to_string(status.st_mtim.tv_sec)},
                                                  {"Thumb::Size", std::to_string(status.st_size)}});
    ASSERT_TRUE(png);
    const std::string name = thumbnailName(path, folder);
    ASSERT_FALSE(name.empty());
    // The cache/ part matches the folder that the tests name in XDG_CACHE_HOME.
    folder.write("cache/thumbnails/" + cacheFolder + "/" + name, *png);
}

// Each test gets a new plugin and cleared counts, though the counts themselves live in the loaded
// library and are shared by the tests of the process.
class ArtworkTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("OV_MELVANO_ACCESS_FRAMEWORK", OVTEST_COUNTING_FRAMEWORK, 1);
        ov::platform::setApplicationFrameworkVersionNumber(1001.0);
        // Opened here as well as by the plugin, so that the test can reach the counts kept inside
        // the library.
        const auto opened = ov::platform::LoadedLibrary::openFrameworkBundle(OVTEST_COUNTING_FRAMEWORK);
        ASSERT_TRUE(opened) << opened.message();
        const std::shared_ptr<ov::platform::LoadedLibrary>& library = *opened;
        auto stateOf = reinterpret_cast<OVTestAccessStateFunction>(library->symbol("OVTestAccessState"));
        ASSERT_NE(stateOf, nullptr);
        state = stateOf();
        *state = {};
        // Created after the environment is set and the state is cleared, so that it binds to the
        // counting framework and its calls count from zero.
        plugin = OVMelvanoPlugin::create();
        ASSERT_TRUE(plugin->loadedMelvanoArtworkFramework());
    }
    void TearDown() override { ::unsetenv("OV_MELVANO_ACCESS_FRAMEWORK"); }

    // Sets what the library will answer. The state holds only a pointer, so the bytes are kept in
    // _reply, and a second call replaces them.
    void reply(const std::string& bytes) {
        _reply = bytes;
        state->reply = _reply.data();
        state->replyLength = _reply.size();
    }

    // Points into the library and is not owned here.
    OVTestAccessCounts* state = nullptr;
    std::shared_ptr<OVMelvanoPlugin> plugin;
    std::string _reply;
};

TEST_F(ArtworkTest, MakesTheContextOnceAndReleasesItAtTeardown) {
    reply(tinyPNG());
    const OVImagePtr first = plugin->albumArtworkForTrack(track(1, "EC95C94B93A8ADA3"));
    const OVImagePtr second = plugin->albumArtworkForTrack(track(1, "EC95C94B93A8ADA3"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second) << "a fresh image for each call, nothing cached";
    EXPECT_EQ(first->size(), (ov::platform::Size{3, 2}));
    EXPECT_EQ(state->creates, 1);
    // One context but two copies: the context is kept between calls, the artwork is not.
    EXPECT_EQ(state->copies, 2);
    EXPECT_TRUE(state->lastContextWasOurs);
    EXPECT_EQ(state->lastReserved, 0);
    EXPECT_TRUE(state->lastInfoWasZero);
    // Drops the only reference to the plugin, so its destructor runs now and the release can be
    // counted.
    plugin.reset();
    EXPECT_EQ(state->releases, 1);
}

TEST_F(ArtworkTest, PersistentIDsInEitherCaseAndEveryTypeButVideoGoToTheLibrary) {
    reply(tinyPNG());
    struct Case {
        unsigned mediaType;
        std::string persistentID;
    };
    const Case cases[] = {{1, "EC95C94B93A8ADA3"},
                          {1, "ec95c94b93a8ada3"},
                          {2, "Ec95C94b93A8aDa3"},
                          {0, "EC95C94B93A8ADA3"},
                          {7, "EC95C94B93A8ADA3"}};
    // Counts along with the library, so each case must add exactly one call.
    int copies = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mediaType);
        SCOPED_TRACE(c.persistentID);
        EXPECT_TRUE(plugin->albumArtworkForTrack(track(c.mediaType, c.persistentID)));
        EXPECT_EQ(state->copies, ++copies);
        // The three spellings of the ID must all arrive as the same 64-bit number.
        EXPECT_EQ(state->lastPersistentID, 0xEC95C94B93A8ADA3u);
    }
    // A video never reaches the library (its file does not exist here: no thumbnail).
    EXPECT_FALSE(plugin->albumArtworkForTrack(track(3, "EC95C94B93A8ADA3")));
    EXPECT_EQ(state->copies, copies);
}

TEST_F(ArtworkTest, GivesNoneWithoutCallingTheLibraryForAPersistentIDItCannotPass) {
    reply(tinyPNG());
    // Missing, empty, ending in a letter outside ASCII, and 256 characters, one more than the
    // longest accepted.
    const std::optional<std::string> cases[] = {std::nullopt, "", "EC95C94B93A8AD\xc3\xa9", std::string(256, 'A')};
    for (const auto& id : cases) {
        SCOPED_TRACE(id.value_or("(missing)"));
        EXPECT_FALSE(plugin->albumArtworkForTrack(track(1, id)));
    }
    // Checked before the next call, which does reach the library and would raise the count.
    EXPECT_EQ(state->copies, 0);
    EXPECT_TRUE(plugin->albumArtworkForTrack(track(1, std::string(255, 'A'))));  // the longest that fits
}

TEST_F(ArtworkTest, NoArtworkWhenTheLibraryHasNoneOrItDoesNotDecode) {
    // No reply has been set, so the library has no artwork to give. The second call below gets
    // bytes that are no image.
    EXPECT_FALSE(plugin->albumArtworkForTrack(track(1, "01")));
    reply("not an image at all");
    EXPECT_FALSE(plugin->albumArtworkForTrack(track(1, "01")));  // and the block is freed (ASan)
    EXPECT_EQ(state->copies, 2);
}

TEST_F(ArtworkTest, NoCallWithAContextTheLibraryDidNotMake) {
    state->createFails = true;
    reply(tinyPNG());
    EXPECT_FALSE(plugin->albumArtworkForTrack(track(1, "01")));
    EXPECT_FALSE(plugin->albumArtworkForTrack(track(1, "01")));
    // A failed creation is not remembered: each of the two requests tries once more.
    EXPECT_EQ(state->creates, 2) << "tried again, as nothing was made";
    EXPECT_EQ(state->copies, 0);
    plugin.reset();
    // With no context made there is nothing to release, even when the plugin goes.
    EXPECT_EQ(state->releases, 0);
}

// Four threads ask 25 times each, so 100 copies are expected from one context, even if the first
// requests arrive together.
TEST_F(ArtworkTest, RequestsFromSeveralThreadsShareOneContext) {
    reply(tinyPNG());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) EXPECT_TRUE(plugin->albumArtworkForTrack(track(1, "0A")));
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(state->creates, 1);
    EXPECT_EQ(state->copies, 100);
}

TEST_F(ArtworkTest, WithoutTheLibraryNotEvenVideosHaveArtwork) {
    if (!std::filesystem::exists("/usr/bin/ffmpegthumbnailer")) GTEST_SKIP() << "ffmpegthumbnailer is not installed";
    // A video with a thumbnail to give, in a private cache.
    ovtest::TempFolder folder("ovtest_core_video");
    const std::string video = folder / "clip.mp4";
    ov::platform::ChildOptions options;
    options.timeLimit = std::chrono::seconds(60);
    ASSERT_TRUE(ov::platform::runChildProcess({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                               "testsrc=duration=1:size=96x64:rate=10", "-c:v", "mpeg4", video},
                                              options)
                    .succeeded());
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    // No persistent ID is given: a video is found by its file's URL.
    OVMediaObject clip = track(3, std::nullopt);
    clip.setURL(ov::platform::URL::fileURLWithPath(video));

    // This call also leaves the thumbnail in the private cache, which the check with the unbound
    // plugin relies on.
    const OVImagePtr thumbnail = plugin->albumArtworkForTrack(clip);
    EXPECT_EQ(state->copies, 0) << "a video never reaches the library";
    ::unsetenv("XDG_CACHE_HOME");
    // Placed after the variable is unset, because a failed ASSERT returns at once and would leave
    // it set for later tests.
    ASSERT_TRUE(thumbnail);
    EXPECT_LE(std::max(thumbnail->size().width, thumbnail->size().height), 512.0);

    ::setenv("OV_MELVANO_ACCESS_FRAMEWORK", "/nonexistent/MelvanoAccess.framework/", 1);
    // A second plugin, created while the variable names a folder that does not exist, so it has no
    // library. The first one keeps the library it already loaded.
    const auto unbound = OVMelvanoPlugin::create();
    ASSERT_FALSE(unbound->loadedMelvanoArtworkFramework());
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    EXPECT_FALSE(unbound->albumArtworkForTrack(clip)) << "its thumbnail is in the cache, and still none";
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_FALSE(unbound->artworkFrameworkPath());
    EXPECT_FALSE(unbound->albumArtworkForTrack(track(1, "01")));
    // Neither the video requests nor the plugin without a library led to a context being made.
    EXPECT_EQ(state->creates, 0);
    // The path is expected back without the last character of the configured one.
    EXPECT_EQ(plugin->artworkFrameworkPath(),
              std::string(OVTEST_COUNTING_FRAMEWORK).substr(0, std::string(OVTEST_COUNTING_FRAMEWORK).size() - 1));
}

// With only a larger and a smaller thumbnail in the cache, the larger must be chosen and scaled
// down: 1024 by 576 halved is 512 by 288. Starting from the 256 by 144 one would mean enlarging
// it.
TEST_F(ArtworkTest, AVideoWhoseLargerThumbnailsAreCachedGetsOneOf512) {
    // A 1600 by 900 video: its 1024 thumbnail is 1024 by 576, its 256 one 256 by 144.
    ovtest::TempFolder folder("ovtest_core_video");
    const std::string video = folder / "wide.mp4";
    ov::platform::ChildOptions options;
    options.timeLimit = std::chrono::seconds(60);
    ASSERT_TRUE(ov::platform::runChildProcess({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                               "testsrc=duration=0.2:size=1600x900:rate=10", "-c:v", "mpeg4", video},
                                              options)
                    .succeeded());
    // The two pictures are plain fills of the right shape, since only their sizes matter here.
    cacheThumbnail(folder, "xx-large", video, 1024, 576);
    cacheThumbnail(folder, "large", video, 256, 144);
    // No thumbnailer may make the missing 512 one: what comes back is the cache's.
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (folder / "nothing").c_str(), 1);
    OVMediaObject clip = track(3, std::nullopt);
    clip.setURL(ov::platform::URL::fileURLWithPath(video));
    const OVImagePtr picture = plugin->albumArtworkForTrack(clip);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DATA_DIRS");
    // The three variables are unset before this check, so that a failure here cannot carry them
    // into the next test.
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), (ov::platform::Size{512, 288}));
    // The pixels themselves must be 512 wide, not just the size the image reports.
    EXPECT_EQ(picture->bitmap()->width, 512u);
}

}  // namespace
