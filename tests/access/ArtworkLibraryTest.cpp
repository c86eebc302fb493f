//===- ArtworkLibraryTest.cpp - the artwork library's five functions on real songs ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "MediaFixture.h"
#include "access/CoverFile.h"
#include "access/MelvanoAccessContract.h"
#include "host/OVConstants.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/services/Bundle.h"
#include "platform/services/Preferences.h"
#include "platform/system/URL.h"

namespace {

using accesstest::media;
using accesstest::readBytes;

/// The built library, bound as the plug-in binds it.
struct Library {
    // Must stay the first member: members initialize in declaration order, and every pointer below
    // is looked up through loaded. A failed open leaves it null instead of throwing, so SetUp can
    // report it.
    std::shared_ptr<ov::platform::LoadedLibrary> loaded = [] {
        auto opened = ov::platform::LoadedLibrary::openFrameworkBundle(OVTEST_ACCESS_FRAMEWORK);
        return opened ? *opened : nullptr;
    }();
    template <class F>
    F function(const char* name) const {
        // The symbol's type is not checked, so F has to match the exported function exactly.
        // Without a loaded library each pointer is null.
        return loaded ? reinterpret_cast<F>(loaded->symbol(name)) : nullptr;
    }
    MVAccessContextCreateFunction create = function<MVAccessContextCreateFunction>("MVAccessContextCreate");
    MVAccessContextRetainFunction retain = function<MVAccessContextRetainFunction>("MVAccessContextRetain");
    MVAccessContextReleaseFunction release = function<MVAccessContextReleaseFunction>("MVAccessContextRelease");
    MVAccessCopyArtworkFunction copy = function<MVAccessCopyArtworkFunction>("MVAccessCopyArtwork");
    MVAccessCopyArtworkWithURLFunction copyURL =
        function<MVAccessCopyArtworkWithURLFunction>("MVAccessCopyArtworkWithURL");
};

const Library& library() {
    // Bound on the first call, which SetUp makes, so threads started by a test find it ready. The
    // pointers hold as long as this static keeps the library loaded.
    static const Library bound;
    return bound;
}

/// The block's bytes, freed; none when the call failed (and then nothing was written).
std::optional<std::string> take(std::int32_t result, void* block) {
    // Callers start block at null, so a null here shows that the failed call left it alone.
    if (result != 0) {
        EXPECT_EQ(block, nullptr) << "nothing is written on failure";
        return std::nullopt;
    }
    EXPECT_NE(block, nullptr);
    const auto bytes = MVAccessArtworkBytes(block);
    // Copied out before the block is freed; bytes must not be used after the free. The caller owns
    // the block and returns it to the C allocator.
    std::string out(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::free(block);
    return out;
}

std::string fileURL(const std::string& path) { return ov::platform::URL::fileURLWithPath(path).absoluteString(); }

class ArtworkLibrary : public testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but TearDown still runs. The one pointer
        // stands for the whole binding, as a failed open leaves all of them null.
        ASSERT_NE(library().copy, nullptr) << "the library is built at " OVTEST_ACCESS_FRAMEWORK;
        ASSERT_NE(media(), nullptr) << "ffmpeg could not make the test media";
        ASSERT_EQ(library().create(nullptr, &_context), 0);
    }
    void TearDown() override {
        // Null when SetUp stopped early, in which case release may be unbound too.
        if (_context) library().release(_context);
        // The store is shared by the whole process, so a library named by one test would otherwise
        // still be named in the next.
        setLibraryFile(std::nullopt);
    }
    static void setLibraryFile(std::optional<std::string> path) {
        auto& store = ov::platform::PreferencesStore::standard();
        // Stays empty for nullopt, which is how TearDown leaves no library named.
        std::optional<ov::plist::MutableValue> list;
        if (path) {
            list = ov::plist::MutableValue::array();
            list->append(ov::plist::MutableValue::string(fileURL(*path)));
        }
        ASSERT_TRUE(store.setValueForKey(OVTavrosPrefsMelvanoKey, std::move(list), OVTavrosPrefsDomainName));
        store.synchronize();
    }
    std::optional<std::string> byURL(const std::string& location) {
        void* block = nullptr;
        // Starts at a value other than the expected 0, so the check below proves that the call
        // wrote it, on failure as on success.
        std::int32_t info = 7;
        const std::int32_t result = library().copyURL(_context, location.c_str(), 0, &block, &info);
        EXPECT_EQ(info, 0);
        return take(result, block);
    }
    // Takes the number that the library file spells in hexadecimal: "00000000000000A1" is asked
    // for as 0xA1.
    std::optional<std::string> byID(std::uint64_t id) {
        void* block = nullptr;
        std::int32_t info = 0;
        const std::int32_t result = library().copy(_context, id, 0, &block, &info);
        return take(result, block);
    }
    // Holds the one reference made by create; a test that retains it must release it again before
    // TearDown gives up this one.
    void* _context = nullptr;
};

// Nothing is escaped, so pid and location must already be fit for XML. A fileURL result is: "&"
// and "<" come out percent-encoded.
std::string libraryXml(const std::vector<std::pair<std::string, std::string>>& tracks) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>Tracks</key>\n<dict>\n";
    // Serves as both the dictionary key and the Track ID, and is unrelated to the persistent ID
    // that lookups use.
    int id = 1;
    for (const auto& [pid, location] : tracks) {
        xml += "<key>" + std::to_string(id) + "</key><dict><key>Track ID</key><integer>" + std::to_string(id) +
               "</integer><key>Persistent ID</key><string>" + pid + "</string><key>Location</key><string>" + location +
               "</string></dict>\n";
        ++id;
    }
    return xml + "</dict>\n<key>Playlists</key><array/>\n</dict>\n</plist>\n";
}

TEST_F(ArtworkLibrary, EmbeddedPicturesAndCoverFiles) {
    const auto& m = *media();
    const std::string front = readBytes(m / "front.jpg"), cover = readBytes(m / "withcover/Cover.JPG");
    struct Case {
        const char* name;
        std::string location;
        std::optional<std::string> expected;
    };
    // Every song with a picture holds the same front image, so one expected value covers all
    // formats. The cases expecting none must fail outright: take gives a string, even an empty
    // one, for any result of 0.
    const Case cases[] = {
        {"MP3, back then front cover: the front", fileURL(m / "two.mp3"), front},
        {"M4A", fileURL(m / "song.m4a"), front},
        {"FLAC", fileURL(m / "song.flac"), front},
        {"Ogg Vorbis", fileURL(m / "song.ogg"), front},
        {"Opus", fileURL(m / "song.opus"), front},
        {"no picture, beside Cover.JPG", fileURL(m / "withcover/plain.mp3"), cover},
        {"no picture, beside nothing", fileURL(m / "bare/plain.mp3"), std::nullopt},
        {"a missing file", fileURL(m / "missing.mp3"), std::nullopt},
        {"a folder", fileURL(m / "bare"), std::nullopt},
        {"an http location", "http://127.0.0.1/two.mp3", std::nullopt},
        {"not a URL", "two.mp3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(byURL(c.location), c.expected);
    }
}

// The tags are read by a module beside the library, loaded with the first song: a copy of
// the library without it still finds cover files, and finds no embedded picture.
TEST_F(ArtworkLibrary, WithoutItsTagReaderOnlyCoverFilesAreFound) {
    const auto& m = *media();
    ovtest::TempFolder folder("ovtest_access");
    const std::string framework = folder / "MelvanoAccess.framework";
    std::filesystem::create_directories(framework);
    // Only the library itself is copied, which leaves the tag reader behind.
    std::filesystem::copy_file(OVTEST_ACCESS_FRAMEWORK "MelvanoAccess.so", framework + "/MelvanoAccess.so");
    auto alone = ov::platform::LoadedLibrary::openFrameworkBundle(framework);
    ASSERT_TRUE(alone) << alone.message();
    // Looked up by hand, because Library is tied to the built framework. A context made by this
    // copy is used and released only through this copy's functions.
    const auto create = reinterpret_cast<MVAccessContextCreateFunction>((*alone)->symbol("MVAccessContextCreate"));
    const auto release = reinterpret_cast<MVAccessContextReleaseFunction>((*alone)->symbol("MVAccessContextRelease"));
    const auto copyURL =
        reinterpret_cast<MVAccessCopyArtworkWithURLFunction>((*alone)->symbol("MVAccessCopyArtworkWithURL"));
    ASSERT_TRUE(create && release && copyURL);
    void* context = nullptr;
    ASSERT_EQ(create(nullptr, &context), 0);
    const auto at = [&](const std::string& path) {
        void* block = nullptr;
        std::int32_t info = 0;
        const std::int32_t result = copyURL(context, fileURL(path).c_str(), 0, &block, &info);
        return take(result, block);
    };
    // A song with a picture in its tags, alone in its folder.
    const std::string song = folder.write("alone/two.mp3", readBytes(m / "two.mp3"));
    EXPECT_EQ(at(m / "withcover/plain.mp3"), readBytes(m / "withcover/Cover.JPG"));
    EXPECT_EQ(at(song), std::nullopt);
    // Comes while alone still keeps the code of release loaded.
    release(context);
    // The library beside its reader reads the same song's tags.
    EXPECT_EQ(byURL(fileURL(song)), readBytes(m / "front.jpg"));
}

TEST_F(ArtworkLibrary, CoverFilesByNameOrderCaseAndSize) {
    struct Case {
        std::vector<std::string> names;
        std::optional<std::string> expected;
    };
    // The first case shows that the name outranks both list order and extension: cover.webp wins
    // over front.png although it comes last. In the fourth, cover.bmp has a fitting name but not a
    // fitting extension, and back.jpg the reverse.
    const Case cases[] = {
        {{"album.jpg", "front.png", "folder.webp", "cover.webp"}, "cover.webp"},
        {{"Folder.PNG", "folder.jpeg"}, "folder.jpeg"},  // .jpeg comes before .png
        {{"FRONT.JPG", "front.jpg"}, "FRONT.JPG"},       // equal but for case: byte order
        {{"album.gif", "cover.bmp", "back.jpg"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.names));
        EXPECT_EQ(ov::access::coverFileName(c.names), c.expected);
    }
    // A cover over 16 MiB, or one that is a folder, gives way to the next name.
    ovtest::TempFolder folder;
    std::filesystem::create_directories(folder / "cover.jpg");
    const std::string big = folder.write("folder.jpg", "");
    // Extends the empty file to 16,777,217 bytes, one over the limit, without writing them. With
    // cover.jpg a folder and folder.jpg too big, front.png is what remains.
    ASSERT_EQ(::truncate(big.c_str(), (std::int64_t{16} << 20) + 1), 0);
    folder.write("front.png", "small");
    EXPECT_EQ(ov::access::coverFileInFolder(folder.path()), "small");
}

TEST_F(ArtworkLibrary, FindsTracksByPersistentIDInTheLibraryThePreferencesName) {
    const auto& m = *media();
    ovtest::TempFolder folder;
    const std::string path =
        folder.write("Library.xml", libraryXml({{"00000000000000A1", fileURL(m / "two.mp3")},
                                                {"00000000000000a2", fileURL(m / "withcover/plain.mp3")},
                                                {"00000000000000A3", "http://127.0.0.1/song.mp3"}}));
    // This lookup fails on the same context that succeeds below, so the preference has to be read
    // again after the context was made, and a failure must not be remembered.
    EXPECT_FALSE(byID(0xA1)) << "no library named yet";
    setLibraryFile(path);
    EXPECT_EQ(byID(0xA1), readBytes(m / "front.jpg"));
    // The file writes this ID with a lower-case "a2", so the case of the digits must not matter.
    EXPECT_EQ(byID(0xA2), readBytes(m / "withcover/Cover.JPG"));
    // The track is known, but its location is not a file URL, so it ends like an unknown ID.
    EXPECT_FALSE(byID(0xA3));
    EXPECT_FALSE(byID(0xBEEF)) << "an unknown persistent ID";

    // A retained context is the same context; it lives until its last release.
    EXPECT_EQ(library().retain(_context), _context);
    library().release(_context);
    EXPECT_EQ(byID(0xA1), readBytes(m / "front.jpg"));
}

TEST_F(ArtworkLibrary, SeveralThreadsShareOneContext) {
    const auto& m = *media();
    ovtest::TempFolder folder;
    // Named before any thread starts and never looked up here first, so the threads' first lookups
    // can meet while the library is still unindexed.
    setLibraryFile(folder.write("Library.xml", libraryXml({{"00000000000000C1", fileURL(m / "song.flac")},
                                                           {"00000000000000C2", fileURL(m / "song.opus")}})));
    const std::string front = readBytes(m / "front.jpg");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Thread t begins with ID (t + 0) % 2 and alternates: thread 0 asks for C1, C2, C1 and
            // thread 1 for C2, C1, C2, so both songs are read at once. Both hold the same front
            // picture.
            for (int i = 0; i < 10; ++i) EXPECT_EQ(byID(0xC1 + static_cast<std::uint64_t>((t + i) % 2)), front);
        });
    // The threads use front and the fixture by reference, so they must end before the test
    // returns.
    for (std::thread& t : threads) t.join();
}

TEST_F(ArtworkLibrary, ReindexesOnlyWhenTheLibraryFilesIdentityChanges) {
    const auto& m = *media();
    ovtest::TempFolder folder;
    // Padded, so that a rewrite can keep the size.
    std::string original = libraryXml({{"00000000000000B1", fileURL(m / "two.mp3")}});
    // Newlines after the closing tag leave the property list's meaning unchanged.
    original.resize(4096, '\n');
    const std::string path = folder.write("Library.xml", original);
    setLibraryFile(path);
    // Makes the index that the next step expects to be kept.
    ASSERT_EQ(byID(0xB1), readBytes(m / "front.jpg"));

    // Rewritten in place with the same size and modification time: the same identity, so
    // the index made before still answers.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    std::string rewritten = libraryXml({{"00000000000000B1", fileURL(m / "withcover/plain.mp3")}});
    // The new location is 12 characters longer ("withcover/plain.mp3" for "two.mp3"). If the text
    // outgrew the old size, the resize below would cut the XML instead of padding it.
    ASSERT_LE(rewritten.size(), static_cast<std::size_t>(before.st_size));
    rewritten.resize(static_cast<std::size_t>(before.st_size), '\n');
    { std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << rewritten; }
    // Access time first, then modification time, as utimensat takes them. They are set only after
    // the stream above has closed, since a later flush would change the modification time again.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // The file now leads to Cover.JPG, so getting front.jpg shows that it was not read again.
    EXPECT_EQ(byID(0xB1), readBytes(m / "front.jpg"));

    // Replaced by another file: indexed afresh.
    const std::string replacement =
        folder.write("new.xml", libraryXml({{"00000000000000B1", fileURL(m / "withcover/plain.mp3")}}));
    // The rename puts a different file at the same path, so the identity changes whatever its size
    // and times are.
    std::filesystem::rename(replacement, path);
    EXPECT_EQ(byID(0xB1), readBytes(m / "withcover/Cover.JPG"));

    // A damaged replacement keeps the last good index.
    folder.write("damaged.xml", "<plist><dict><key>Tracks</key><dict><key>1</key><dict>");
    std::filesystem::rename(folder / "damaged.xml", path);
    // The last good index is the replacement's, hence Cover.JPG and not the front.jpg of the first
    // library.
    EXPECT_EQ(byID(0xB1), readBytes(m / "withcover/Cover.JPG"));
}

TEST_F(ArtworkLibrary, FailsWithoutWritingOnBadArguments) {
    // A marker that is compared but never dereferenced. Being non-null, it would also reveal a
    // call that clears the block on failure.
    void* block = reinterpret_cast<void*>(0x1);
    EXPECT_NE(library().copy(nullptr, 1, 0, &block, nullptr), 0);
    EXPECT_EQ(block, reinterpret_cast<void*>(0x1));
    EXPECT_NE(library().copy(_context, 1, 0, nullptr, nullptr), 0);
    EXPECT_NE(library().copyURL(_context, nullptr, 0, &block, nullptr), 0);
    EXPECT_NE(library().create(nullptr, nullptr), 0);
}

}  // namespace
