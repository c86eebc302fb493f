//===- ThumbnailsTest.cpp - the desktop's thumbnail cache, with a video ffmpeg makes ---*- C++ -*-===//
#include "platform/desktop/Thumbnails.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TestFiles.h"
#include "platform/desktop/ContentType.h"
#include "platform/desktop/Thumbnailers.h"
#include "platform/image/PNGText.h"
#include "platform/system/ChildProcess.h"
#include "platform/system/Files.h"

namespace ov::platform {
namespace {

namespace fs = std::filesystem;

// Exercises thumbnailForFile and the URI, Exec line and MIME type functions around it, with real
// files in a temporary folder. The Thumbnails fixture points the cache and data variables into
// that folder, copies the MIME database and encodes a short clip; each of its tests then calls
// useSystemThumbnailers to choose which thumbnailers can be found. fakeThumbnailer installs a
// script that logs its runs, so a test can tell a cached answer from a new attempt. Tests that
// need an optional tool skip themselves when programInstalled, which hands the name to the shell
// as $0, does not find it.
bool programInstalled(const std::string& name) {
    ChildOptions options;
    options.timeLimit = std::chrono::seconds(10);
    return runChildProcess({"sh", "-c", "command -v \"$0\"", name}, options).succeeded();
}

/// Sets an environment variable for the life of the scope.
class ScopedEnvironment {
public:
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable changes.
    ScopedEnvironment(const char* name, const std::string& value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was unset is removed again, not left empty. Two objects for the same
    // variable must end in the reverse order of their creation, or the older value is not what
    // remains.
    ~ScopedEnvironment() {
        if (_old) ::setenv(_name, _old->c_str(), 1);
        else ::unsetenv(_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass string
    // literals.
    const char* _name;
    // Empty means that the variable was not set, which differs from being set to an empty string.
    std::optional<std::string> _old;
};

// Gives the file's text, not a number, with a line feed after each line even if the last one had
// none. A file that cannot be opened gives an empty string, which is how runs() shows that no
// program was started.
std::string countLines(const std::string& path) {
    std::ifstream in(path);
    std::string line, lines;
    while (std::getline(in, line)) lines += line + "\n";
    return lines;
}

/// A private cache, private data folders (a copy of the system's MIME database and, unless told
/// otherwise, its thumbnailers) and a tiny video.
class Thumbnails : public testing::Test {
protected:
    // A failed ASSERT in here keeps the test body from running, so the tests can rely on the
    // folders and the clip being there.
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        fs::create_directories(folder / "data/thumbnailers");
        fs::create_directories(folder / "system/mime");
        // The system's MIME database as update-mime-database leaves it, with its cache.
        for (const char* file : {"globs2", "magic", "mime.cache"})
            fs::copy_file(std::string("/usr/share/mime/") + file, folder / ("system/mime/" + std::string(file)));
        video = folder / "videos/clip.mp4";
        fs::create_directories(folder / "videos");
        ChildOptions options;
        options.timeLimit = std::chrono::seconds(60);
        // The testsrc filter draws the frames itself, so no sample file is needed: one second at
        // 10 frames a second makes ten frames of 96 by 64.
        ASSERT_TRUE(runChildProcess({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                     "testsrc=duration=1:size=96x64:rate=10", "-c:v", "mpeg4", video},
                                    options)
                        .succeeded());
    }
    // With false, the search path holds only the private copy, which has a MIME database but no
    // thumbnailers; with true, /usr/share follows it. On a repeated call emplace first destroys
    // the earlier ScopedEnvironment, which puts the original value back, and then saves that
    // original anew, so switching does not lose it.
    void useSystemThumbnailers(bool use) {
        _dataDirs.emplace("XDG_DATA_DIRS", use ? folder / "system" + ":/usr/share" : folder / "system");
    }
    /// Installs a thumbnailer for MP4 videos in the user's data folder, whose program is
    /// the shell script body; it records each run in runs.txt.
    void fakeThumbnailer(const std::string& body, const std::string& tryExec = "sh") {
        // The run is logged before the body starts, so a body that fails or hangs is counted too.
        const std::string script =
            folder.write("fake.sh", "#!/bin/sh\necho run >> '" + folder / "runs.txt" + "'\n" + body + "\n");
        ::chmod(script.c_str(), 0755);
        // The script receives the input path, the output path and the size as $1, $2 and $3.
        // Calling the function again overwrites both files, so the latest body and TryExec apply.
        folder.write("data/thumbnailers/fake.thumbnailer", "[Thumbnailer Entry]\nTryExec=" + tryExec +
                                                               "\nExec=" + script + " %i %o %s\nMimeType=video/mp4;\n");
    }
    [[nodiscard]] std::string runs() const { return countLines(folder / "runs.txt"); }

    // This must stay ahead of the environment members, whose initialisers use its path. Members
    // are destroyed in reverse, so the variables are restored before the folder object goes.
    ovtest::TempFolder folder{"ovtest_thumbnails"};
    std::string video;
    ScopedEnvironment _cache{"XDG_CACHE_HOME", folder / "cache"};
    ScopedEnvironment _data{"XDG_DATA_HOME", folder / "data"};
    // Empty until useSystemThumbnailers is called; before that the search path is whatever the
    // test process inherited.
    std::optional<ScopedEnvironment> _dataDirs;
};

// An unreadable file gives nullopt, which the callers must rule out before they look at the
// entries.
std::optional<PNGTextEntries> entriesOf(const std::string& path) {
    const auto bytes = readWholeFile(path);
    if (!bytes) return std::nullopt;
    return pngTextEntries(*bytes);
}

// The first match wins. The placeholder makes a failed comparison show that the key is absent, not
// that its value is empty.
std::string entry(const PNGTextEntries& entries, std::string_view key) {
    for (const auto& [k, v] : entries)
        if (k == key) return v;
    return "(missing)";
}

/// The one file in folder; empty when there is not exactly one.
std::string onlyFileIn(const std::string& folder) {
    // With an error code, a missing folder yields an iterator already at its end instead of an
    // exception, so it counts as holding no files.
    std::error_code ec;
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(folder, ec)) files.push_back(e.path().string());
    return files.size() == 1 ? files.front() : std::string();
}

TEST(ThumbnailURI, EscapesAsGLibDoes) {
    struct Case {
        std::string_view path, uri;
    };
    // Escaping works on bytes, not characters: an accented letter stored as C3 A9 becomes %C3%A9.
    // Slashes and signs such as $, & and + stay as they are, while the semicolon, question mark
    // and hash are escaped.
    const Case cases[] = {
        {"/a/b.mp4", "file:///a/b.mp4"},
        {"/Music/My Song #1;?.mp4", "file:///Music/My%20Song%20%231%3B%3F.mp4"},
        {"/k!$&'()*+,=:@-._~/x", "file:///k!$&'()*+,=:@-._~/x"},
        {"/100%/[x]{y}|\\^`\"<>", "file:///100%25/%5Bx%5D%7By%7D%7C%5C%5E%60%22%3C%3E"},
        {"/caf\xc3\xa9", "file:///caf%C3%A9"},
        {"/\x01\x7f", "file:///%01%7F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(thumbnailURIForPath(c.path), c.uri);
    }
}

TEST(ThumbnailURI, CacheRoot) {
    {
        ScopedEnvironment cache("XDG_CACHE_HOME", "/somewhere/cache");
        EXPECT_EQ(thumbnailCacheRoot(), "/somewhere/cache/thumbnails");
    }
    // A relative cache path is ignored in favour of .cache under HOME.
    ScopedEnvironment relative("XDG_CACHE_HOME", "relative/cache");
    // HOME is fixed as well, so that the expected path does not depend on who runs the test.
    ScopedEnvironment home("HOME", "/home/someone");
    EXPECT_EQ(thumbnailCacheRoot(), "/home/someone/.cache/thumbnails");
}

TEST(Thumbnailers, ExecLinesBecomeArgumentVectors) {
    struct Case {
        std::string_view exec;
        std::optional<std::vector<std::string>> expected;
    };
    // Codes are replaced after the line is split, so the blank in the video's path does not break
    // the argument. A semicolon is an ordinary argument because no shell syntax applies, and %i%s
    // join into one argument ending in mp4512. An unknown code, a lone percent sign, an unclosed
    // quote, a code inside quotes and a blank line each refuse the whole line.
    const Case cases[] = {
        {"thumb -i %i -o %o -s %s",
         std::vector<std::string>{"thumb", "-i", "/v/a b.mp4", "-o", "/t/o.png", "-s", "512"}},
        {"thumb --uri=%u 100%%", std::vector<std::string>{"thumb", "--uri=file:///v/a%20b.mp4", "100%"}},
        {"\"/opt/my thumb\" \"a \\\"q\\\"\" %i", std::vector<std::string>{"/opt/my thumb", "a \"q\"", "/v/a b.mp4"}},
        {"thumb ; rm -rf / %i", std::vector<std::string>{"thumb", ";", "rm", "-rf", "/", "/v/a b.mp4"}},
        {"thumb %x", std::nullopt},
        {"thumb \"unclosed", std::nullopt},
        {"thumb \"%i\"", std::nullopt},
        {"thumb \"\" a\\ b %i%s", std::vector<std::string>{"thumb", "", "a b", "/v/a b.mp4512"}},
        {"thumb %", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(thumbnailerArguments(c.exec, "/v/a b.mp4", "file:///v/a%20b.mp4", "/t/o.png", 512), c.expected);
    }
}

TEST_F(Thumbnails, MadeOnceThenFoundThenStaleWhenTheVideoChanges) {
    if (!programInstalled("ffmpegthumbnailer")) GTEST_SKIP() << "ffmpegthumbnailer is not installed";
    useSystemThumbnailers(true);
    const auto made = thumbnailForFile(video, 512);
    ASSERT_TRUE(made);
    EXPECT_LE(std::max(made->width, made->height), 512u);
    // A request for 512 is stored in the x-large folder, and nothing else may be left beside it,
    // such as a temporary file.
    const std::string stored = onlyFileIn(folder / "cache/thumbnails/x-large");
    ASSERT_FALSE(stored.empty());
    struct stat status {};
    ASSERT_EQ(::stat(stored.c_str(), &status), 0);
    // The mask drops the file type bits, leaving the permissions: the thumbnail and its folder are
    // open to their owner only.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder / "cache/thumbnails/x-large").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    struct stat videoStatus {};
    ASSERT_EQ(::stat(video.c_str(), &videoStatus), 0);
    const auto entries = entriesOf(stored);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entry(*entries, "Thumb::URI"), thumbnailURIForPath(video));
    // The entry holds whole seconds; the nanoseconds of the file's time are left out.
    EXPECT_EQ(entry(*entries, "Thumb::MTime"), std::to_string(videoStatus.st_mtim.tv_sec));
    EXPECT_EQ(entry(*entries, "Thumb::Size"), std::to_string(videoStatus.st_size));
    EXPECT_EQ(entry(*entries, "Thumb::Mimetype"), "video/mp4");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the version after it open.
    EXPECT_EQ(entry(*entries, "Software").rfind("ovbrowse ", 0), 0u);

    // Found: with no thumbnailer installed at all, the cached one still answers.
    useSystemThumbnailers(false);
    const auto found = thumbnailForFile(video, 100);
    ASSERT_TRUE(found);
    EXPECT_LE(std::max(found->width, found->height), 100u);

    // A new modification time makes the entry stale: not used, and made afresh.
    const timespec later[2] = {videoStatus.st_atim, {videoStatus.st_mtim.tv_sec + 60, 0}};
    // The step is a full minute because the entry stores whole seconds; a smaller change could
    // leave the same number. The access time is passed back as it was.
    ASSERT_EQ(::utimensat(AT_FDCWD, video.c_str(), later, 0), 0);
    // No thumbnailer can be found at this point, so a result here could only be the stale entry.
    EXPECT_FALSE(thumbnailForFile(video, 512));
    useSystemThumbnailers(true);
    // The refusal just before must not stand in the way: once a thumbnailer can be found, the same
    // request succeeds.
    ASSERT_TRUE(thumbnailForFile(video, 512));
    // The file is read again under its old path, which shows that the new thumbnail replaced the
    // stale one in place.
    EXPECT_EQ(entry(*entriesOf(stored), "Thumb::MTime"), std::to_string(videoStatus.st_mtim.tv_sec + 60));
}

// GIO serves as an independent reader of the cache: it must find the entry by its own rules and
// judge it valid for the clip.
TEST_F(Thumbnails, GioAgreesTheEntryIsValid) {
    if (!programInstalled("gio")) GTEST_SKIP() << "gio is not installed";
    if (!programInstalled("ffmpegthumbnailer")) GTEST_SKIP() << "ffmpegthumbnailer is not installed";
    useSystemThumbnailers(true);
    ASSERT_TRUE(thumbnailForFile(video, 512));
    ChildOptions options;
    options.standardOutputFile = folder / "gio.txt";
    // The local setting keeps gio on its plain file access, and the cache variable sends it to the
    // test's cache.
    options.environment = {"GIO_USE_VFS=local", "XDG_CACHE_HOME=" + folder / "cache"};
    ASSERT_TRUE(runChildProcess({"gio", "info", "-a", "thumbnail::*", video}, options).succeeded());
    const std::string said = countLines(folder / "gio.txt");
    EXPECT_NE(said.find("thumbnail::is-valid: TRUE"), std::string::npos) << said;
    EXPECT_NE(said.find("thumbnail::path: " + onlyFileIn(folder / "cache/thumbnails/x-large")), std::string::npos)
        << said;
}

TEST_F(Thumbnails, AFailureIsMarkedAndNotRetriedUntilTheFileChanges) {
    useSystemThumbnailers(false);
    // The script exits with an error and writes no image, which is the failure to be remembered.
    fakeThumbnailer("exit 1");
    EXPECT_FALSE(thumbnailForFile(video, 512));
    EXPECT_FALSE(thumbnailForFile(video, 512));
    // Two requests left one logged run, so the second was answered without starting the program.
    EXPECT_EQ(runs(), "run\n");
    // The version macro is joined to the literal beside it, so it must itself expand to a string
    // literal.
    const std::string marker = onlyFileIn(folder / "cache/thumbnails/fail/ovbrowse-" OVTEST_VERSION_TEXT);
    ASSERT_FALSE(marker.empty());
    EXPECT_EQ(entry(*entriesOf(marker), "Thumb::URI"), thumbnailURIForPath(video));

    struct stat status {};
    ASSERT_EQ(::stat(video.c_str(), &status), 0);
    const timespec later[2] = {status.st_atim, {status.st_mtim.tv_sec + 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, video.c_str(), later, 0), 0);
    // The marker is tied to the modification time: a minute's change allows one more run, which
    // fails as before and brings the log to two.
    EXPECT_FALSE(thumbnailForFile(video, 512));
    EXPECT_EQ(runs(), "run\nrun\n");
}

TEST_F(Thumbnails, AThumbnailerThatHangsIsKilledAtTheLimit) {
    useSystemThumbnailers(false);
    // With exec the sleep takes over the shell's process and keeps the ID that $$ wrote. Without
    // it the file would name the shell, and the sleep could live on unnoticed.
    fakeThumbnailer("echo $$ > '" + folder / "pid.txt" + "'\nexec sleep 600");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(thumbnailForFile(video, 512, ThumbnailSettings{std::chrono::milliseconds(2000)}));
    // The bound is loose enough for a slow machine, yet far below the 600 seconds of the sleep, so
    // passing it means the limit took effect.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    // A missing file reads as an empty string and becomes 0. The next check stops there, because
    // kill with 0 would address the test's own process group.
    const pid_t pid = static_cast<pid_t>(std::atoi(countLines(folder / "pid.txt").c_str()));
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. A killed child that
    // nobody has waited for still exists, so ESRCH shows that it was reaped as well.
    EXPECT_EQ(::kill(pid, 0), -1) << "the thumbnailer is gone";
    EXPECT_EQ(errno, ESRCH);
    // Running out of time leaves a failure marker just as an error exit does.
    EXPECT_FALSE(onlyFileIn(folder / "cache/thumbnails/fail/ovbrowse-" OVTEST_VERSION_TEXT).empty());
}

TEST_F(Thumbnails, NoThumbnailsOfTheCacheItselfAndTryExecIsHonoured) {
    useSystemThumbnailers(false);
    fakeThumbnailer("exit 1", "/nonexistent/program");
    EXPECT_FALSE(thumbnailForFile(video, 512));
    EXPECT_EQ(runs(), "") << "a thumbnailer whose TryExec is missing is not run";

    // The entry now has a TryExec that can be found, so the empty log at the end shows that the
    // program was never tried for the cached file, the folder or the missing file.
    fakeThumbnailer("exit 1");
    fs::create_directories(folder / "cache/thumbnails/x-large");
    const std::string inCache = folder / "cache/thumbnails/x-large/clip.mp4";
    fs::copy_file(video, inCache);
    EXPECT_FALSE(thumbnailForFile(inCache, 512));
    EXPECT_FALSE(thumbnailForFile(folder / "videos", 512)) << "a folder";
    EXPECT_FALSE(thumbnailForFile(folder / "videos/missing.mp4", 512));
    EXPECT_EQ(runs(), "");
}

TEST_F(Thumbnails, VideosWhoseNamesDoNotTellAreKnownByTheirContent) {
    if (!programInstalled("ffmpegthumbnailer")) GTEST_SKIP() << "ffmpegthumbnailer is not installed";
    useSystemThumbnailers(true);
    const struct {
        const char* name;
        std::vector<std::string> encoding;  // ffmpeg's output options
        const char* mimeType;
    } cases[] = {
        {"clip.ts", {"-c:v", "mpeg2video", "-f", "mpegts"}, "video/mp2t"},       // also a Qt translation's glob
        {"clip.ogg", {"-c:v", "libtheora", "-f", "ogg"}, "video/x-theora+ogg"},  // also Vorbis's glob
        {"clip.m2v", {"-c:v", "mpeg2video", "-f", "mpeg2video"}, "video/mpeg"},
        {"001.vdr", {"-c:v", "mpeg2video", "-f", "vob"}, "video/mpeg"},  // a glob with a character class
        {"no-extension", {"-c:v", "mpeg4", "-f", "mp4"}, "video/mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = folder / ("videos/" + std::string(c.name));
        std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error",
                                      "-f",     "lavfi",    "-i", "testsrc=duration=1:size=96x64:rate=10"};
        // The container is named with -f because ffmpeg would otherwise choose it by the file
        // name, which here misleads or says nothing.
        argv.insert(argv.end(), c.encoding.begin(), c.encoding.end());
        argv.push_back(file);
        ChildOptions options;
        options.timeLimit = std::chrono::seconds(60);
        ASSERT_TRUE(runChildProcess(argv, options).succeeded());
        // The type is checked apart from the thumbnail, so a failure shows whether the guess or
        // the making went wrong.
        EXPECT_EQ(mimeTypeForFile(file), c.mimeType);
        EXPECT_TRUE(thumbnailForFile(file, 512));
    }
}

TEST_F(Thumbnails, GlobsAreWeighedAsTheDesktopWeighsThem) {
    useSystemThumbnailers(true);
    if (!programInstalled("update-mime-database")) GTEST_SKIP() << "shared-mime-info is not installed";
    // The user's own types, in a database of the user's as update-mime-database makes it.
    folder.write(
        "data/mime/packages/user.xml",
        "<?xml version=\"1.0\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        " <mime-type type=\"application/x-weak-user-type\"><glob pattern=\"*.mp4\" weight=\"40\"/></mime-type>\n"
        " <mime-type type=\"application/x-strong-user-type\"><glob pattern=\"*.m4v\" weight=\"80\"/></mime-type>\n"
        "</mime-info>\n");
    ChildOptions options;
    options.timeLimit = std::chrono::seconds(60);
    // The database is built under XDG_DATA_HOME, so the user's globs compete with those of the
    // system copy. A glob without a weight counts as 50: the user's *.mp4 at 40 loses to it, and
    // *.m4v at 80 wins.
    ASSERT_TRUE(runChildProcess({"update-mime-database", folder / "data/mime"}, options).succeeded());
    const struct {
        const char* name;
        const char* mimeType;
    } cases[] = {
        {"a.c", "text/x-csrc"},
        {"a.C", "text/x-c++src"},  // *.C:cs, only in its case
        {"a.MP4", "video/mp4"},    // other globs take any case
        {"a.mp4", "video/mp4"},    // the user's weaker glob loses
        {"a.m4v", "application/x-strong-user-type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No content is passed, so the name alone decides; the files need not exist.
        EXPECT_EQ(mimeTypeForData(c.name, std::nullopt), c.mimeType);
    }
}

TEST_F(Thumbnails, TypesMayBeGuessedOnSeveralThreadsAtOnce) {
    useSystemThumbnailers(true);
    std::vector<std::thread> threads;
    // The vector has its full size before the threads start and each thread writes only its own
    // element, so the results need no lock.
    std::vector<std::string> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            // Odd threads go through the file and even ones through the name alone, 400 guesses in
            // all. Each keeps its last result.
            for (int n = 0; n < 50; ++n)
                seen[i] = i % 2 ? mimeTypeForFile(video) : mimeTypeForData("a.C", std::nullopt);
        });
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i % 2 ? "video/mp4" : "text/x-c++src");
}

TEST_F(Thumbnails, ANormalThumbnailIsUsedWhenNothingLargerExists) {
    if (!programInstalled("ffmpegthumbnailer")) GTEST_SKIP() << "ffmpegthumbnailer is not installed";
    useSystemThumbnailers(true);
    ASSERT_TRUE(thumbnailForFile(video, 512));
    const std::string made = onlyFileIn(folder / "cache/thumbnails/x-large");
    ASSERT_FALSE(made.empty());
    fs::create_directories(folder / "cache/thumbnails/normal");
    // The file name is kept, because the entry is looked up by a name that belongs to the video;
    // only the size folder changes.
    fs::rename(made, folder / ("cache/thumbnails/normal/" + fs::path(made).filename().string()));
    useSystemThumbnailers(false);  // nothing could make another
    const auto found = thumbnailForFile(video, 40);
    ASSERT_TRUE(found);
    // The side is exactly 40, so the stored picture was scaled down to the request and not
    // returned as it was.
    EXPECT_EQ(std::max(found->width, found->height), 40u);
}

}  // namespace
}  // namespace ov::platform
