//===- FilesTest.cpp - existence, folders, dates and whole-file access ---*- C++ -*-===//
#include "platform/system/Files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <filesystem>

#include <cstdio>

#include <gtest/gtest.h>

#include "PlatformTestSupport.h"

namespace ov::platform {
namespace {

// Checks path handling, file status and dates, reading and writing of whole files, and the guarded
// opening of files for reading. Apart from the tests of plain strings and numbers, each test works
// in its own temporary folder, and those on writing also look at what a call leaves behind. The
// last test sets up pipes, sockets, folders and links to show that only regular files within a
// limit are opened, without waiting and without disturbing the others.
TEST(Files, DeletingLastPathComponent) {
    // Slashes at the end are dropped first, then the last component, then the slashes before it:
    // "/a/b/c.d/" becomes "/a/b" and "/a//b" becomes "/a". The root remains the root, and a bare
    // name has the empty parent.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/a/b.xml", "/a"}, {"/a", "/"}, {"b", ""},       {"", ""},     {"/a/b/", "/a"},
        {"/", "/"},         {"//", "/"}, {"/a//b", "/a"}, {"a/b", "a"}, {"/a/b/c.d/", "/a/b"},
    };
    for (const auto& [path, parent] : cases) {
        SCOPED_TRACE(std::string(path));
        EXPECT_EQ(deletingLastPathComponent(path), parent);
    }
}

TEST(Files, ExistenceAndFolders) {
    test::TempFolder tmp;
    const std::string file = tmp.write("f.txt", "x");
    std::filesystem::create_symlink(file, tmp.file("link"));
    // The target is never made. Existence is asked of what a link names, so this one does not
    // exist.
    std::filesystem::create_symlink(tmp.file("gone"), tmp.file("dangling"));
    // The last case is a slash followed by a zero byte. Passed on as a C string it would read as
    // "/", an existing folder, so such a path has to be refused and not cut short.
    struct Case {
        std::string path;
        bool exists, folder;
    } cases[] = {
        {.path = tmp.path(), .exists = true, .folder = true},
        {.path = file, .exists = true, .folder = false},
        {.path = tmp.file("link"), .exists = true, .folder = false},
        {.path = tmp.file("missing"), .exists = false, .folder = false},
        {.path = tmp.file("dangling"), .exists = false, .folder = false},
        {.path = "", .exists = false, .folder = false},
        {.path = std::string("/\0", 2), .exists = false, .folder = false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fileExists(c.path), c.exists);
        EXPECT_EQ(isDirectory(c.path), c.folder);
    }
}

TEST(Files, ModificationDateKeepsNanoseconds) {
    test::TempFolder tmp;
    const std::string a = tmp.write("a", "1");
    const std::string b = tmp.write("b", "2");
    // Pin both dates to known values that differ only below the microsecond.
    const struct timespec first[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
    // One nanosecond later than the first. UTIME_OMIT leaves the access time as it is.
    const struct timespec second[2] = {{0, UTIME_OMIT}, {1700000000, 123456790}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), first, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, b.c_str(), second, 0), 0);
    EXPECT_EQ(modificationDate(a), (Timestamp{1700000000, 123456789}));
    // Fails if dates pass through a double of seconds: near 1.7 billion its steps are about 238
    // nanoseconds, and both dates would become equal.
    EXPECT_LT(*modificationDate(a), *modificationDate(b));
    EXPECT_EQ(modificationDate(a), modificationDate(a));
    EXPECT_FALSE(modificationDate(tmp.file("missing")));
}

TEST(Files, DatesOfQuickSuccessiveWritesCompareExactly) {
    test::TempFolder tmp;
    const std::string a = tmp.write("a", "1");
    const auto before = modificationDate(a);
    ASSERT_TRUE(before);
    EXPECT_EQ(modificationDate(a), before);  // an unchanged file has the very same date
    ASSERT_TRUE(writeFileAtomically(a, "22"));
    const auto after = modificationDate(a);
    ASSERT_TRUE(after);
    // Not strictly later: file system clocks may tick coarsely, so two quick writes can carry the
    // same date.
    EXPECT_GE(*after, *before);
}

TEST(Files, ExpandTilde) {
    test::ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(homeDirectory(), "/home/someone");
    EXPECT_EQ(expandTilde("~"), "/home/someone");
    EXPECT_EQ(expandTilde("~/a/b"), "/home/someone/a/b");
    // Only a lone tilde or one followed by a slash at the start is expanded; another user's home
    // and a tilde further on are left as they are.
    EXPECT_EQ(expandTilde("~other/a"), "~other/a");
    EXPECT_EQ(expandTilde("/a/~/b"), "/a/~/b");
    EXPECT_EQ(expandTilde(""), "");
}

TEST(Files, ReadAndWriteWholeFiles) {
    test::TempFolder tmp;
    const std::string path = tmp.file("data.bin");
    // Four bytes by explicit length: a zero byte in the middle and one that is not valid UTF-8, to
    // show that content passes through untouched.
    const std::string bytes("a\0b\xff", 4);
    ASSERT_TRUE(writeFileAtomically(path, bytes));
    EXPECT_EQ(readWholeFile(path), bytes);
    ASSERT_TRUE(writeFileAtomically(path, ""));
    // An empty file reads as an empty string, which is distinct from the none of a failed read.
    EXPECT_EQ(readWholeFile(path), "");
    EXPECT_FALSE(readWholeFile(tmp.file("missing")));
    EXPECT_FALSE(readWholeFile(tmp.path()));
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1);
}

TEST(Files, NewFileIsMadeOnlyWhereNothingIs) {
    test::TempFolder tmp;
    const std::string path = tmp.file("new.plist");
    ASSERT_TRUE(writeNewFile(path, "fresh", 0600));
    EXPECT_EQ(readWholeFile(path), "fresh");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // Compares the permission bits alone, with the file type masked out.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    // Whatever is there already stays as it was: a file, or a link and what it names.
    EXPECT_FALSE(writeNewFile(path, "again", 0600));
    EXPECT_EQ(readWholeFile(path), "fresh");
    const std::string target = tmp.write("target", "kept");
    std::filesystem::create_symlink(target, tmp.file("link"));
    // Refused although the link's target is an ordinary file: following the link would overwrite
    // it.
    EXPECT_FALSE(writeNewFile(tmp.file("link"), "x", 0600));
    EXPECT_EQ(readWholeFile(target), "kept");
    EXPECT_FALSE(writeNewFile(tmp.file("no/such/folder/file"), "x", 0600));
    EXPECT_FALSE(writeNewFile("", "x", 0600));
}

TEST(Files, FailedAtomicWriteLeavesTheFileAlone) {
    test::TempFolder tmp;
    const std::string path = tmp.write("keep", "old");
    EXPECT_FALSE(writeFileAtomically(tmp.file("no/such/folder/file"), "x"));
    // A path that ends in a slash names a folder, so there is no file name to write to.
    EXPECT_FALSE(writeFileAtomically(tmp.path() + "/", "x"));
    // A folder in the way of the rename: the write fails and leaves no temporary behind.
    std::filesystem::create_directory(tmp.file("dir"));
    // Keeps dir from being empty, so nothing could replace it by removing it first. It lies one
    // level down and is not counted below, where keep and dir make 2.
    std::filesystem::create_directory(tmp.file("dir/inner"));
    EXPECT_FALSE(writeFileAtomically(tmp.file("dir"), "x"));
    EXPECT_EQ(readWholeFile(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 2);
}

TEST(Timestamp, FromSecondsSince1970Floors) {
    // Seconds are rounded down and the rest is counted forward, so the nanoseconds stay positive:
    // -0.25 becomes second -1 plus 750000000, and -1.0 is exactly second -1 with no rest.
    struct Case {
        double seconds;
        Timestamp expected;
    } cases[] = {
        {0.0, {0, 0}},   {1.5, {1, 500000000}}, {-0.25, {-1, 750000000}}, {1700000000.0, {1700000000, 0}},
        {-1.0, {-1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(Timestamp::fromSecondsSince1970(c.seconds), c.expected);
    }
    // Far outside an integer's range, where a plain conversion from double is undefined; such
    // values need limits of their own.
    EXPECT_EQ(Timestamp::fromSecondsSince1970(-1e300), Timestamp::distantPast());
    EXPECT_GT(Timestamp::fromSecondsSince1970(1e300), (Timestamp{1700000000, 0}));
    // NaN compares false with everything and would pass a range check, so it needs its own answer:
    // the default timestamp.
    EXPECT_EQ(Timestamp::fromSecondsSince1970(std::numeric_limits<double>::quiet_NaN()), Timestamp{});
    // Very early but still within range, so it must not collapse into distantPast.
    EXPECT_LT(Timestamp::distantPast(), Timestamp::fromSecondsSince1970(-1e12));
}

TEST(Files, OpenForReadingTakesOnlyRegularFilesWithinTheLimit) {
    test::TempFolder tmp;
    const std::string file = tmp.write("f.xml", "12345");
    const std::string fifo = tmp.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A writer waiting on the pipe: opening it must not take its bytes, nor wait for it.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // A marker byte: if some open below read from the pipe, it would be gone at the end.
    ASSERT_EQ(::write(writer, "x", 1), 1);
    const std::string socketPath = tmp.file("socket");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a small fixed array, so the temporary folder's path has to be short enough for
    // the whole name to fit.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string folder = tmp.file("folder");
    std::filesystem::create_directory(folder);
    // Each kind is also tried through a link, so the check has to be made on what the link leads
    // to.
    for (const char* target : {"fifo", "socket", "folder", "f.xml"})
        std::filesystem::create_symlink(tmp.file(target), tmp.file(std::string("link-") + target));
    std::filesystem::create_symlink("/dev/null", tmp.file("link-device"));

    // The limit is inclusive: 5 bytes pass with 5 and fail with 4. A path that goes on below a
    // regular file and an empty path both count as not found.
    struct Case {
        std::string path;
        std::uint64_t limit;
        OpenFailure failure;
        std::string reason;  // after "cannot read PATH: " or "cannot open PATH: "
    } cases[] = {
        {file, 5, OpenFailure::None, ""},
        {tmp.file("link-f.xml"), 100, OpenFailure::None, ""},
        {file, 4, OpenFailure::TooLarge, "larger than 4 bytes"},
        {fifo, 100, OpenFailure::NotRegularFile, "not a regular file: a named pipe"},
        {tmp.file("link-fifo"), 100, OpenFailure::NotRegularFile, "not a regular file: a named pipe"},
        {"/dev/null", 100, OpenFailure::NotRegularFile, "not a regular file: a character device"},
        {tmp.file("link-device"), 100, OpenFailure::NotRegularFile, "not a regular file: a character device"},
        {socketPath, 100, OpenFailure::NotRegularFile, "not a regular file: a socket"},
        {tmp.file("link-socket"), 100, OpenFailure::NotRegularFile, "not a regular file: a socket"},
        {folder, 100, OpenFailure::NotRegularFile, "not a regular file: a folder"},
        {tmp.file("link-folder"), 100, OpenFailure::NotRegularFile, "not a regular file: a folder"},
        {tmp.file("missing"), 100, OpenFailure::NotFound, "no such file"},
        {file + "/below", 100, OpenFailure::NotFound, "no such file"},
        {"", 100, OpenFailure::NotFound, "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OpenResult r = openForReading(c.path, c.limit);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(static_cast<bool>(r), c.failure == OpenFailure::None);
        if (r) {
            EXPECT_EQ(r.file->size(), 5u);
            // Close-on-exec keeps the descriptor from leaking into programs the process starts.
            EXPECT_TRUE(::fcntl(r.file->fd(), F_GETFD) & FD_CLOEXEC);
            EXPECT_TRUE(r.reason.empty());
        } else {
            // Only the end is compared, so either opening phrase is accepted while the path and
            // the reason must match.
            EXPECT_TRUE(r.reason.ends_with(c.path + ": " + c.reason)) << r.reason;
        }
    }
    // Checked after all cases have run. The descriptor is non-blocking, so a lost byte makes the
    // read fail instead of hanging the test.
    char byte = 0;
    EXPECT_EQ(::read(writer, &byte, 1), 1) << "the pipe's byte is still there for its reader";
    ::close(writer);
    ::close(sock);
    EXPECT_EQ(readWholeFile(file), "12345");
    // Over the limit gives none, never the first 4 bytes.
    EXPECT_EQ(readWholeFile(file, 4), std::nullopt);
    // The writer is closed by now, so an open that waited for one would not return.
    EXPECT_EQ(readWholeFile(fifo), std::nullopt);
}

}  // namespace
}  // namespace ov::platform
