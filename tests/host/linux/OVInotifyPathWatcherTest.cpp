//===- OVInotifyPathWatcherTest.cpp - the inotify watcher on real files ---*- C++ -*-===//
#include "host/linux/OVInotifyPathWatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "host/OVLog.h"
#include "tests/host/linux/RecordingObserver.h"
#include "tests/host/linux/WatcherTestSupport.h"

namespace {

using namespace std::chrono_literals;
using ovtest::RecordingObserver;
using ovtest::TempFolder;
using ovtest::WatchReport;

// Exercises the inotify watcher on real files in a temporary folder. A test registers a
// RecordingObserver for a path, changes the file system, waits until the expected number of
// reports has arrived and checks their flags. Reports come from a delivery thread after a settle
// time, so the absence of a report is shown with flush, which sends a sentinel file's report
// through behind the ones in question. Later tests block or re-enter the watcher from an
// observer's hook, overflow the kernel's queue, and compare real watches with the checking that
// replaces them when none are allowed.
class PathWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_folder.path().empty());
        _watcher = std::make_shared<OVInotifyPathWatcher>();
        // Short, so that tests wait little; tests that need several changes folded into one
        // report, or a report still pending, raise it themselves.
        _watcher->setSettleTime(20ms);
        _sentinel = _folder / "sentinel";
        ovtest::writeFile(_sentinel, "0");
    }
    // Runs after the test body has returned, so the observers declared there, which were given the
    // raw watcher pointer, are destroyed before this reference is dropped.
    void TearDown() override { _watcher.reset(); }

    // Every report that was due to observer before this call has been delivered once it
    // returns: the sentinel falls quiet after those paths did, and reports come in the
    // order their paths fell quiet.
    void flush(RecordingObserver& observer) {
        // Registering the sentinel on each call is harmless, since a repeated registration counts
        // as one.
        _watcher->watchPath(_sentinel, &observer);
        // Counted before the write, so flush can be used several times in a test: with two
        // sentinel reports already there, it waits for the third.
        const auto before = observer.reportsFor(_sentinel).size();
        ovtest::appendFile(_sentinel, "x");
        // A failed ASSERT leaves just this helper; the failure is recorded, but the calling test
        // goes on.
        ASSERT_TRUE(observer.waitForReports(_sentinel, before + 1));
    }

    TempFolder _folder{"ovwatch"};
    std::shared_ptr<OVInotifyPathWatcher> _watcher;
    std::string _sentinel;
};

std::uint64_t lastFlags(const RecordingObserver& observer, const std::string& path) {
    auto reports = observer.reportsFor(path);
    // With no report the result has all bits set, which differs from zero and from the exact flag
    // values compared here. A test for "not 0" would pass on it, so wait for a report before
    // asking.
    return reports.empty() ? ~std::uint64_t{0} : reports.back().flags;
}

// --- What a file path reports -----------------------------------------------------------

TEST_F(PathWatcherTest, InPlaceWriteReportsWrittenWithThePathAsRegistered) {
    // Registered with a doubled slash and a "." component: reports keep the text.
    const std::string file = _folder / "lib.xml";
    // Names the same file as above in other words; waiting on this spelling fails if the watcher
    // hands back a tidied path.
    const std::string registered = _folder.path() + "//./lib.xml";
    ovtest::writeFile(file, "one");
    RecordingObserver observer(_watcher.get());
    _watcher->watchPath(registered, &observer);

    ovtest::writeFile(file, "two");
    ASSERT_TRUE(observer.waitForReports(registered, 1));
    EXPECT_NE(lastFlags(observer, registered) & OVPathWritten, 0u);
}

TEST_F(PathWatcherTest, ReplacementByRenameIsReportedAndTheNewFileStaysWatched) {
    const std::string file = _folder / "lib.xml";
    ovtest::writeFile(file, "one");
    RecordingObserver observer(_watcher.get());
    _watcher->watchPath(file, &observer);

    ovtest::replaceByRename(file, "two");
    ASSERT_TRUE(observer.waitForReports(file, 1));
    // Compared exactly, not by mask: a replacement has to show both that the name changed hands
    // and that there is new content.
    EXPECT_EQ(lastFlags(observer, file), OVPathRenamed | OVPathWritten);

    // The path now leads to a new inode. A watch left on the replaced one would miss this append,
    // so the second report proves that the watcher moved to the new file.
    ovtest::appendFile(file, "three");
    ASSERT_TRUE(observer.waitForReports(file, 2));
    EXPECT_EQ(lastFlags(observer, file), OVPathWritten);
}

TEST_F(PathWatcherTest, DeleteThenRecreateReportsBoth) {
    const std::string file = _folder / "lib.xml";
    ovtest::writeFile(file, "one");
    RecordingObserver observer(_watcher.get());
    _watcher->watchPath(file, &observer);

    std::filesystem::remove(file);
    ASSERT_TRUE(observer.waitForReports(file, 1));
    EXPECT_NE(lastFlags(observer, file) & OVPathDeleted, 0u);

    // Nothing carries the path at this moment, so the watcher has to learn of the new file without
    // a watch on the file itself.
    ovtest::writeFile(file, "two");
    ASSERT_TRUE(observer.waitForReports(file, 2));
    EXPECT_NE(lastFlags(observer, file), 0u);

    // The recreated file must be watched as fully as the first one: an append gives the plain
    // written flag, with nothing left over from the deletion.
    ovtest::appendFile(file, "three");
    ASSERT_TRUE(observer.waitForReports(file, 3));
    EXPECT_EQ(lastFlags(observer, file), OVPathWritten);
}

TEST_F(PathWatcherTest, MoveAwayReportsRenamedAndWritesToTheMovedFileAreNotReported) {
    const std::string file = _folder / "lib.xml";
    const std::string elsewhere = _folder / "moved.xml";
    ovtest::writeFile(file, "one");
    RecordingObserver observer(_watcher.get());
    _watcher->watchPath(file, &observer);

    std::filesystem::rename(file, elsewhere);
    ASSERT_TRUE(observer.waitForReports(file, 1));
    EXPECT_NE(lastFlags(observer, file) & OVPathRenamed, 0u);

    // The inode that was watched lives on under another name. If its watch were kept, this append
    // would be reported as a change of the old path.
    ovtest::appendFile(elsewhere, "two");
    flush(observer);
    EXPECT_EQ(observer.reportsFor(file).size(), 1u);
}

TEST_F(PathWatcherTest, FileThatAppearsLaterInAnExistingFolder) {
    const std::string file = _folder / "lib.xml";
    RecordingObserver observer(_watcher.get());
    _watcher->watchPath(file, &observer);
    // Registering a path that does not exist is no change and must give no report; the flush makes
    // the empty list below conclusive.
    flush(observer);
    EXPECT_TRUE(observer.reportsFor(file).empty());

    ovtest::writeFile(file, "one");
    ASSERT_TRUE(observer.waitForReports(file, 1));
    EXPECT_NE(lastFlags(observer, file), 0u);
}

TEST_F(PathWatcherTest, FileWhoseFoldersAppearLater) {
    // Three folders are missing between the existing one and the file, so the watcher has to
    // follow the path down as they appear.
    const std::string file = _folder / "a/b/c/lib.xml";
    RecordingObserver observer(_watcher.get());
    _watcher->watchPath(file, &observer);

    std::filesystem::create_directories(_folder / "a/b/c");
    flush(observer);
    EXPECT_TRUE(observer.reportsFor(file).empty()) << "folders alone are not the file";

    ovtest::writeFile(file, "one");
    ASSERT_TRUE(observer.waitForReports(file, 1));
    EXPECT_NE(lastFlags(observer, file), 0u);

    // The folders going away and coming back with the file again is seen as well.
    std::filesystem::remove_all(_folder / "a");
    // Taking the tree away removes the file and three folders, yet it adds a single numbered step
    // here: report 1 was the creation, 2 is the removal, 3 the return.
    ASSERT_TRUE(observer.waitForReports(file, 2));
    EXPECT_NE(lastFlags(observer, file) & OVPathDeleted, 0u);
    std::filesystem::create_directories(_folder / "a/b/c");
    ovtest::writeFile(file, "two");
    ASSERT_TRUE(observer.waitForReports(file, 3));
    EXPECT_NE(lastFlags(observer, file), 0u);
}

TEST_F(PathWatcherTest, FolderOfTheFileMovedAwayReportsTheFileGone) {
    std::filesystem::create_directories(_folder / "lib");
    const std::string file = _folder / "lib/lib.xml";
    ovtest::writeFile(file, "one");
    RecordingObserver observer(_watcher.get());
    _watcher->watchPath(file, &observer);

    // Renaming a folder raises no inotify event on the files inside it, so the report for the file
    // has to come from watching the folders above it.
    std::filesystem::rename(_folder / "lib", _folder / "old");
    ASSERT_TRUE(observer.waitForReports(file, 1));
    EXPECT_NE(lastFlags(observer, file), 0u);

    std::filesystem::rename(_folder / "old", _folder / "lib");
    ASSERT_TRUE(observer.waitForReports(file, 2));
    EXPECT_NE(lastFlags(observer, file), 0u);
}

TEST_F(PathWatcherTest, AttributesAloneReportZero) {
    const std::string file = _folder / "lib.xml";
    ovtest::writeFile(file, "one");
    RecordingObserver observer(_watcher.get());
    _watcher->watchPath(file, &observer);

    // Sets just the times and leaves the content alone. The report still has to arrive, with flags
    // 0: zero means "something about it changed", not "no report".
    ASSERT_TRUE(ovtest::setFileTimes(file, 1'000'000'000));
    ASSERT_TRUE(observer.waitForReports(file, 1));
    EXPECT_EQ(lastFlags(observer, file), 0u);

    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(observer.waitForReports(file, 2));
    EXPECT_EQ(lastFlags(observer, file), 0u);
}

// --- What a folder path reports ---------------------------------------------------------

struct FolderCase {
    // Doubles as the suffix of the test's name, so it must be unique in the table and made of
    // characters GoogleTest accepts there: letters and digits, no spaces.
    const char* name;
    // Makes the one change under test; it gets the folder's path and runs once, after the folder
    // has been registered.
    std::function<void(const std::string& folder)> change;
    // False when the folder stays and its entries or attributes change, true when the folder
    // itself goes away.
    bool nonZero;
    // GoogleTest finds this by argument lookup and prints the case's name in messages instead of
    // the struct's raw bytes.
    friend void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }
};

class FolderPathTest : public PathWatcherTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderPathTest, Reports) {
    const std::string folder = _folder / "music";
    // The subfolder and the old file are made before the registration, so that they do not count
    // as changes.
    std::filesystem::create_directories(folder + "/sub");
    ovtest::writeFile(folder + "/old.xml", "old");
    RecordingObserver observer(_watcher.get());
    _watcher->watchPath(folder, &observer);

    GetParam().change(folder);
    ASSERT_TRUE(observer.waitForReports(folder, 1));
    // The sentinel lies beside the folder, not in it, so the flush itself adds no entry event. It
    // gives a surplus report time to arrive before the count is checked.
    flush(observer);
    auto reports = observer.reportsFor(folder);
    ASSERT_EQ(reports.size(), 1u);
    if (GetParam().nonZero) EXPECT_NE(reports.back().flags, 0u);
    else EXPECT_EQ(reports.back().flags, 0u);
}

// Each change has to come out as exactly one report, even when it consists of several steps. For
// "Deleted", remove_all takes old.xml and sub out first and then the folder; the entry events,
// worth 0 alone, and the folder's own removal fold into one report that is not zero.
const FolderCase kFolderCases[] = {
    {.name = "EntryCreated",
     .change = [](const std::string& f) { ovtest::writeFile(f + "/new.xml", "x"); },
     .nonZero = false},
    {.name = "EntryRemoved",
     .change = [](const std::string& f) { std::filesystem::remove(f + "/old.xml"); },
     .nonZero = false},
    {.name = "EntryRenamed",
     .change = [](const std::string& f) { std::filesystem::rename(f + "/old.xml", f + "/other.xml"); },
     .nonZero = false},
    {.name = "EntryReplacedByRename",
     .change = [](const std::string& f) { ovtest::replaceByRename(f + "/old.xml", "new"); },
     .nonZero = false},
    {.name = "SubfolderMade",
     .change = [](const std::string& f) { std::filesystem::create_directory(f + "/sub2"); },
     .nonZero = false},
    {.name = "AttributesChanged",
     .change = [](const std::string& f) { ovtest::setFileTimes(f, 1'000'000'000); },
     .nonZero = false},
    {.name = "Deleted", .change = [](const std::string& f) { std::filesystem::remove_all(f); }, .nonZero = true},
    {.name = "MovedAway",
     .change = [](const std::string& f) { std::filesystem::rename(f, f + "-moved"); },
     .nonZero = true},
};

INSTANTIATE_TEST_SUITE_P(Folder, FolderPathTest, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathWatcherTest, FolderWrittenInsideReportsNothing) {
    const std::string folder = _folder / "music";
    std::filesystem::create_directories(folder);
    ovtest::writeFile(folder + "/lib.xml", "one");
    RecordingObserver observer(_watcher.get());
    _watcher->watchPath(folder, &observer);

    // Appending changes a file's content but not the folder's list of entries, so here there must
    // be no report at all, unlike the zero-flag reports above.
    ovtest::appendFile(folder + "/lib.xml", "two");
    flush(observer);
    EXPECT_TRUE(observer.reportsFor(folder).empty());
}

TEST_F(PathWatcherTest, FolderAndTheFileInItRegisteredTogether) {
    // What the plug-in does while its library file is missing: one inode is the folder's
    // own watch and the file's anchor.
    const std::string folder = _folder / "music";
    const std::string file = folder + "/lib.xml";
    std::filesystem::create_directories(folder);
    RecordingObserver observer(_watcher.get());
    _watcher->watchPath(folder, &observer);
    _watcher->watchPath(file, &observer);

    ovtest::writeFile(file, "one");
    // One new file is two pieces of news: an entry change with flags 0 for the folder, and an
    // appearance with flags set for the file.
    ASSERT_TRUE(observer.waitForReports(folder, 1));
    ASSERT_TRUE(observer.waitForReports(file, 1));
    EXPECT_EQ(lastFlags(observer, folder), 0u);
    EXPECT_NE(lastFlags(observer, file), 0u);

    // Dropping the folder's registration must not take away what the file's registration still
    // needs from the same inode.
    _watcher->removePath(folder, &observer);
    ovtest::appendFile(file, "two");
    ASSERT_TRUE(observer.waitForReports(file, 2));
    EXPECT_EQ(lastFlags(observer, file), OVPathWritten);
    // A new entry would have given the folder a second report; its count staying at 1 shows that
    // the removal took effect.
    ovtest::writeFile(folder + "/other.xml", "x");
    flush(observer);
    EXPECT_EQ(observer.reportsFor(folder).size(), 1u);
}

// --- Folding, observers, registrations --------------------------------------------------

TEST_F(PathWatcherTest, BurstOfWritesFoldsIntoOneReport) {
    // Long enough that a slow machine's pauses between the writes stay under it.
    _watcher->setSettleTime(300ms);
    const std::string file = _folder / "lib.xml";
    ovtest::writeFile(file, "");
    RecordingObserver observer(_watcher.get());
    _watcher->watchPath(file, &observer);

    // Writes 50 * 4096 = 204800 bytes in separate appends. The letter starts over after 26 of
    // them: i = 25 gives 'z', i = 26 gives 'a' again.
    for (int i = 0; i < 50; ++i) ovtest::appendFile(file, std::string(4096, 'a' + i % 26));
    ASSERT_TRUE(observer.waitForReports(file, 1));
    flush(observer);
    auto reports = observer.reportsFor(file);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].flags, OVPathWritten);
}

TEST_F(PathWatcherTest, BurstOfMixedEventsKeepsEveryFlag) {
    const std::string file = _folder / "lib.xml";
    ovtest::writeFile(file, "one");
    RecordingObserver observer(_watcher.get());
    _watcher->setSettleTime(300ms);
    _watcher->watchPath(file, &observer);

    // Three kinds of change follow within one settle time: attributes, which add no flag, then a
    // removal, then a new file under the same name.
    ASSERT_TRUE(ovtest::setFileTimes(file, 1'000'000'000));
    std::filesystem::remove(file);
    ovtest::writeFile(file, "two");
    ASSERT_TRUE(observer.waitForReports(file, 1));
    flush(observer);
    ASSERT_EQ(observer.reportsFor(file).size(), 1u);
    // The mask leaves other bits open. The renamed bit is expected although nothing is renamed
    // here: it comes with a new file taking over the path.
    EXPECT_EQ(lastFlags(observer, file) & (OVPathDeleted | OVPathRenamed | OVPathWritten),
              OVPathDeleted | OVPathRenamed | OVPathWritten);
}

TEST_F(PathWatcherTest, SamePathForTwoObserversReportsToBoth) {
    const std::string file = _folder / "lib.xml";
    ovtest::writeFile(file, "one");
    RecordingObserver first(_watcher.get()), second(_watcher.get());
    _watcher->watchPath(file, &first);
    _watcher->watchPath(file, &second);

    ovtest::appendFile(file, "two");
    ASSERT_TRUE(first.waitForReports(file, 1));
    ASSERT_TRUE(second.waitForReports(file, 1));

    // Ends one observer's interest in a path that the other still watches; the shared path must
    // stay watched.
    _watcher->removePath(file, &first);
    ovtest::appendFile(file, "three");
    ASSERT_TRUE(second.waitForReports(file, 2));
    // Flushed through first, not second, because it is the absence of a report to first that has
    // to be shown.
    flush(first);
    EXPECT_EQ(first.reportsFor(file).size(), 1u);
}

// A host that tells the user about a change registers before the plug-in that reloads.
TEST_F(PathWatcherTest, ObserversOfOnePathHearInTheOrderTheyRegistered) {
    const std::string file = _folder / "lib.xml";
    ovtest::writeFile(file, "one");
    RecordingObserver first(_watcher.get()), second(_watcher.get()), third(_watcher.get());
    std::mutex lock;
    std::string order;
    auto record = [&](char name) {
        // The name is captured by value because the parameter is gone once record returns, while
        // lock and order outlive the hooks' use in this test.
        return [&, name](const std::string&, std::uint64_t) {
            std::lock_guard guard(lock);
            order += name;
        };
    };
    first.setHook(record('1'));
    second.setHook(record('2'));
    third.setHook(record('3'));
    for (RecordingObserver* o : {&first, &second, &third}) _watcher->watchPath(file, o);

    ovtest::appendFile(file, "two");
    // The third observer hears last, so waiting for it covers the other two as well and keeps the
    // two rounds from folding into one.
    ASSERT_TRUE(third.waitForReports(file, 1));
    ovtest::replaceByRename(file, "three");
    ASSERT_TRUE(third.waitForReports(file, 2));
    std::lock_guard guard(lock);
    // Two changes, three observers: "123" for the append and "123" again for the replacement,
    // which must not reorder them.
    EXPECT_EQ(order, "123123");
}

TEST_F(PathWatcherTest, RepeatedRegistrationIsOneRegistration) {
    const std::string file = _folder / "lib.xml";
    ovtest::writeFile(file, "one");
    RecordingObserver observer(_watcher.get());
    _watcher->watchPath(file, &observer);
    _watcher->watchPath(file, &observer);

    ovtest::appendFile(file, "two");
    ASSERT_TRUE(observer.waitForReports(file, 1));
    flush(observer);
    EXPECT_EQ(observer.reportsFor(file).size(), 1u);

    // Registrations are not counted: a single removal undoes both calls above.
    _watcher->removePath(file, &observer);
    ovtest::appendFile(file, "three");
    flush(observer);
    EXPECT_EQ(observer.reportsFor(file).size(), 1u);
}

TEST_F(PathWatcherTest, NoneAndEmptyPathWatchNothing) {
    RecordingObserver observer(_watcher.get());
    for (const OVOptionalPath& path : {OVOptionalPath{}, OVOptionalPath{""}}) {
        _watcher->watchPath(path, &observer);
        _watcher->refreshPath(path, &observer);
        _watcher->removePath(path, &observer);
        _watcher->watchPath(path, &observer);
    }
    // A real path with no observer. The write that follows would produce a report for it, and
    // there is nobody to deliver it to.
    _watcher->watchPath(_folder / "lib.xml", nullptr);
    ovtest::writeFile(_folder / "lib.xml", "one");
    flush(observer);
    // The sentinel is the one path validly registered, so a report for another path would have
    // come from the calls above.
    for (const WatchReport& report : observer.reports()) EXPECT_EQ(report.path, _sentinel);
    // Also has to work for an observer that has just the sentinel registered, and the removal then
    // leaves it with nothing.
    _watcher->refreshAllPaths(&observer);
    _watcher->removeAllPaths(&observer);
}

TEST_F(PathWatcherTest, RefreshForgetsPendingEventsAndKeepsThePathWatched) {
    // The refresh runs inside the report of a path written just before file, so file's
    // event is read and pending then (unless the two writes are a settle time apart).
    _watcher->setSettleTime(500ms);
    const std::string file = _folder / "lib.xml";
    const std::string first = _folder / "first.xml";
    ovtest::writeFile(file, "one");
    ovtest::writeFile(first, "one");
    RecordingObserver observer(_watcher.get());
    // Runs on first's report and discards what is pending for file. The reports of file and the
    // sentinel pass through without effect.
    observer.setHook([&](const std::string& path, std::uint64_t) {
        if (path == first) _watcher->refreshPath(file, &observer);
    });
    _watcher->watchPath(first, &observer);
    _watcher->watchPath(file, &observer);

    ovtest::appendFile(first, "two");
    ovtest::appendFile(file, "two");
    ASSERT_TRUE(observer.waitForReports(first, 1));
    flush(observer);
    EXPECT_TRUE(observer.reportsFor(file).empty());

    // Forgetting the pending event must not end the watch: a later replacement is still reported.
    ovtest::replaceByRename(file, "three");
    ASSERT_TRUE(observer.waitForReports(file, 1));
    EXPECT_NE(lastFlags(observer, file), 0u);
}

// --- Overflow ---------------------------------------------------------------------------

// The kernel's queue really overflows: every watched path of every observer is reported,
// a missing one too, and watching goes on.
TEST_F(PathWatcherTest, RealQueueOverflowReportsEveryWatchedPathAndKeepsWatching) {
    long limit = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    // The limit stays 0 when the file cannot be read, which skips the test too; filling the queue
    // takes one file more than the limit.
    if (limit <= 0 || limit > 100'000) GTEST_SKIP() << "the kernel's event queue is too long to fill cheaply";

    const std::string folder = _folder / "music";
    const std::string file = _folder / "lib.xml";
    std::filesystem::create_directories(folder);
    ovtest::writeFile(file, "one");
    // The first report holds the delivery thread while the queue fills.
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false, release = false;
    const std::string missing = _folder / "not/there.xml";
    RecordingObserver observer(_watcher.get()), other(_watcher.get());
    // Blocks on the first report of file until release is set. Later reports of file find inside
    // already true and pass, so the overflow reports can flow.
    observer.setHook([&](const std::string& path, std::uint64_t) {
        if (path != file) return;
        std::unique_lock held(lock);
        if (inside) return;
        inside = true;
        changed.notify_all();
        changed.wait(held, [&] { return release; });
    });
    _watcher->watchPath(file, &observer);
    _watcher->watchPath(folder, &observer);
    _watcher->watchPath(missing, &observer);
    // This observer has no hook; it shows that the overflow reaches a second observer of the same
    // path.
    _watcher->watchPath(file, &other);

    ovtest::appendFile(file, "two");
    {
        std::unique_lock held(lock);
        ASSERT_TRUE(changed.wait_for(held, 10s, [&] { return inside; }));
    }
    // Counts from 0 up to and including the limit. With a limit of 16384 that makes 16385 files,
    // and each creation raises at least one event in the watched folder, so the queue has to
    // overflow.
    for (long i = 0; i <= limit; ++i) ovtest::writeFile(folder + "/" + std::to_string(i), "");
    {
        std::lock_guard held(lock);
        release = true;
    }
    changed.notify_all();

    // Entry events alone report 0 for a folder; only the overflow reports it otherwise.
    ASSERT_TRUE(observer.waitForReports(file, 2));
    ASSERT_TRUE(observer.waitForReports(folder, 1));
    ASSERT_TRUE(observer.waitForReports(missing, 1));
    ASSERT_TRUE(other.waitForReports(file, 1));
    bool sawNonZero = false;
    // The folder may get several reports, some of them from entry events with flags 0, so one
    // report that is not zero is enough.
    for (const WatchReport& report : observer.reportsFor(folder)) sawNonZero |= report.flags != 0;
    EXPECT_TRUE(sawNonZero);
    flush(observer);
    // Nothing ever happened at this path, so its one report can stem only from the overflow.
    EXPECT_EQ(observer.reportsFor(missing).size(), 1u);
    EXPECT_EQ(lastFlags(observer, missing), OVPathWritten);

    // Counted afresh, because the number of reports file got around the overflow is not fixed.
    const std::size_t before = observer.reportsFor(file).size();
    ovtest::appendFile(file, "three");
    ASSERT_TRUE(observer.waitForReports(file, before + 1)) << "still watching after the overflow";
}

// --- Observers going, and calls from inside a report ------------------------------------

TEST_F(PathWatcherTest, RemoveAllPathsWaitsForTheReportInProgressAndNoneComesAfter) {
    const std::string file = _folder / "lib.xml";
    ovtest::writeFile(file, "one");
    std::mutex lock;
    std::condition_variable changed;
    bool inside = false, release = false, finished = false;
    RecordingObserver observer(_watcher.get()), bystander(_watcher.get());
    // Holds the report open until the main thread sets release; finished is set last, so it tells
    // whether the hook got to its end.
    observer.setHook([&](const std::string&, std::uint64_t) {
        std::unique_lock held(lock);
        inside = true;
        changed.notify_all();
        changed.wait(held, [&] { return release; });
        finished = true;
    });
    _watcher->watchPath(file, &observer);
    // Later proves that a change was delivered at all, so that silence at the removed observer
    // means something.
    _watcher->watchPath(file, &bystander);

    ovtest::appendFile(file, "two");
    {
        std::unique_lock held(lock);
        ASSERT_TRUE(changed.wait_for(held, 10s, [&] { return inside; }));
    }
    std::atomic<bool> returned{false};
    std::atomic<bool> finishedWhenReturned{false};
    std::thread remover([&] {
        // Has to block here while the hook is still waiting, since a caller may destroy its
        // observer as soon as this returns.
        _watcher->removeAllPaths(&observer);
        {
            std::lock_guard held(lock);
            // Read right after the removal returned; false would mean that it returned with the
            // hook still running.
            finishedWhenReturned = finished;
        }
        returned = true;
        changed.notify_all();
    });
    {
        // Not a synchronisation: a removal that does not wait would return in this time.
        std::unique_lock held(lock);
        EXPECT_FALSE(changed.wait_for(held, 100ms, [&] { return returned.load(); }));
        // Set under the lock the hook waits with, so the hook cannot miss the change between
        // testing its condition and going to sleep.
        release = true;
    }
    changed.notify_all();
    remover.join();
    EXPECT_TRUE(finishedWhenReturned);

    const auto count = observer.reports().size();
    ovtest::appendFile(file, "three");
    ASSERT_TRUE(bystander.waitForReports(file, 2));
    flush(bystander);
    EXPECT_EQ(observer.reports().size(), count);
}

TEST_F(PathWatcherTest, RemoveAllPathsDropsPendingReports) {
    _watcher->setSettleTime(300ms);
    const std::string file = _folder / "lib.xml";
    ovtest::writeFile(file, "one");
    RecordingObserver observer(_watcher.get()), bystander(_watcher.get());
    _watcher->watchPath(file, &observer);
    _watcher->watchPath(_sentinel, &bystander);

    ovtest::appendFile(file, "two");
    // Reading the event takes the delivery thread a moment; the removal may come before or
    // after, and either way nothing may reach observer after it returned.
    _watcher->removeAllPaths(&observer);
    // Taken after the removal returned and not assumed to be 0; what matters is that the number no
    // longer grows.
    const auto count = observer.reports().size();
    flush(bystander);
    EXPECT_EQ(observer.reports().size(), count);
}

struct ReentrantCase {
    const char* name;
    // Runs inside the first report of file.
    std::function<void(OVPathWatcher&, RecordingObserver&, const std::string& file, const std::string& other)> call;
    // Whether observer must still hear about file after the call made inside its first report.
    bool stillWatched;
    // Whether the call registered observer for the second path, which it did not watch before.
    bool otherWatched;
    friend void PrintTo(const ReentrantCase& c, std::ostream* out) { *out << c.name; }
};

class ReentrantCallTest : public PathWatcherTest, public ::testing::WithParamInterface<ReentrantCase> {};

TEST_P(ReentrantCallTest, DoesNotDeadlock) {
    const std::string file = _folder / "lib.xml";
    const std::string other = _folder / "other.xml";
    ovtest::writeFile(file, "one");
    ovtest::writeFile(other, "one");
    std::atomic<int> calls{0};
    RecordingObserver observer(_watcher.get()), bystander(_watcher.get());
    OVPathWatcher& watcher = *_watcher;
    observer.setHook([&](const std::string& path, std::uint64_t) {
        // The counter moves only for file, thanks to the order of the two tests, and lets the call
        // through on the first report alone. Without it, "RemoveAllThenWatchAgain" would repeat
        // its call on each later report.
        if (path == file && calls++ == 0) GetParam().call(watcher, observer, file, other);
    });
    _watcher->watchPath(file, &observer);
    // Registered after observer for the same path, so observer's call changes the registrations
    // while the bystander's report of that change is still due.
    _watcher->watchPath(file, &bystander);
    _watcher->watchPath(other, &bystander);

    ovtest::appendFile(file, "two");
    ASSERT_TRUE(observer.waitForReports(file, 1));

    ovtest::appendFile(file, "three");
    ovtest::appendFile(other, "three");
    // The bystander must hear both rounds whatever observer did to its own registrations.
    ASSERT_TRUE(bystander.waitForReports(file, 2));
    ASSERT_TRUE(bystander.waitForReports(other, 1));
    flush(bystander);
    // The sentinel is the bystander's; what observer still hears comes before it is due.
    if (GetParam().stillWatched) EXPECT_TRUE(observer.waitForReports(file, 2));
    else EXPECT_EQ(observer.reportsFor(file).size(), 1u);
    if (GetParam().otherWatched) EXPECT_TRUE(observer.waitForReports(other, 1));
    else EXPECT_TRUE(observer.reportsFor(other).empty());
}

// The refresh cases keep file watched: the first report is already being delivered, so just
// pending events are lost and the next append is heard. The removal cases end at one report.
const ReentrantCase kReentrantCases[] = {
    {.name = "RemovePath",
     .call = [](OVPathWatcher& w, RecordingObserver& o, auto& f, auto&) { w.removePath(f, &o); },
     .stillWatched = false,
     .otherWatched = false},
    {.name = "WatchOtherPath",
     .call = [](OVPathWatcher& w, RecordingObserver& o, auto&, auto& x) { w.watchPath(x, &o); },
     .stillWatched = true,
     .otherWatched = true},
    {.name = "RefreshPath",
     .call = [](OVPathWatcher& w, RecordingObserver& o, auto& f, auto&) { w.refreshPath(f, &o); },
     .stillWatched = true,
     .otherWatched = false},
    {.name = "RefreshAllPaths",
     .call = [](OVPathWatcher& w, RecordingObserver& o, auto&, auto&) { w.refreshAllPaths(&o); },
     .stillWatched = true,
     .otherWatched = false},
    {.name = "RemoveAllPathsOfItself",
     .call = [](OVPathWatcher& w, RecordingObserver& o, auto&, auto&) { w.removeAllPaths(&o); },
     .stillWatched = false,
     .otherWatched = false},
    {.name = "RemoveAllThenWatchAgain",
     .call =
         [](OVPathWatcher& w, RecordingObserver& o, auto& f, auto& x) {
             // This clears the registration whose report is running; file is then registered anew
             // below, and the append that follows must reach observer through that new
             // registration.
             w.removeAllPaths(&o);
             w.watchPath(x, &o);
             w.watchPath(f, &o);
         },
     .stillWatched = true,
     .otherWatched = true},
};

INSTANTIATE_TEST_SUITE_P(InsideAReport, ReentrantCallTest, ::testing::ValuesIn(kReentrantCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathWatcherTest, WatcherMayBeDestroyedFromInsideAReport) {
    const std::string file = _folder / "lib.xml";
    ovtest::writeFile(file, "one");
    RecordingObserver observer;  // outlives the watcher, which has no reports left for it
    std::mutex lock;
    // Takes the watcher out of the fixture, leaving held as the sole owner, so that the hook can
    // drop the last reference. TearDown then resets an empty pointer, which does nothing.
    std::shared_ptr<OVInotifyPathWatcher> held = std::exchange(_watcher, nullptr);
    held->watchPath(file, &observer);
    observer.setHook([&](const std::string&, std::uint64_t) {
        std::shared_ptr<OVInotifyPathWatcher> last;
        std::lock_guard guard(lock);
        // Moving empties held first, so the destructor runs through last, on the very thread that
        // is delivering this report.
        last = std::move(held);
        last.reset();
    });
    ovtest::appendFile(file, "two");
    ASSERT_TRUE(observer.waitForReports(file, 1));
    // Waits for a hook that is still inside the destruction and holds the lock, before held is
    // read.
    std::lock_guard guard(lock);
    EXPECT_EQ(held, nullptr);
}

TEST_F(PathWatcherTest, SharedWatcherIsMadeOnceAndMayBeReplaced) {
    auto first = OVPathWatcher::sharedPathWatcher();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(OVPathWatcher::sharedPathWatcher(), first);
    // Without a replacement, the shared watcher is the inotify one.
    EXPECT_NE(dynamic_cast<OVInotifyPathWatcher*>(first.get()), nullptr);

    OVPathWatcher::setSharedPathWatcher(_watcher);
    EXPECT_EQ(OVPathWatcher::sharedPathWatcher(), _watcher);
    // Null does not leave the process without a watcher: the next request makes a new one, which
    // is neither the old default nor the replacement.
    OVPathWatcher::setSharedPathWatcher(nullptr);
    auto fresh = OVPathWatcher::sharedPathWatcher();
    EXPECT_NE(fresh, nullptr);
    EXPECT_NE(fresh, _watcher);
}

// --- Checking instead of watching -------------------------------------------------------

// A watcher allowed no watches checks every path every second: each change is reported
// with the flags a watch gives.
struct CheckedCase {
    const char* name;
    // False for the one case whose change is the file's first appearance.
    bool existsAtStart;
    std::function<void(const std::string& file)> change;
};

const CheckedCase kCheckedCases[] = {
    {"appended", true, [](const std::string& f) { ovtest::appendFile(f, "more"); }},
    {"replaced by a rename", true, [](const std::string& f) { ovtest::replaceByRename(f, "other"); }},
    {"deleted", true, [](const std::string& f) { std::filesystem::remove(f); }},
    {"made", false, [](const std::string& f) { ovtest::writeFile(f, "new"); }},
};

TEST(PathWatcherWithoutWatches, ReportsWhatAWatchReports) {
    std::vector<std::string> logged;
    std::mutex logLock;
    // The sink refers to local variables, so it is taken out again before they go; the lock is
    // needed because lines may come from a watcher's thread.
    OVLogSetSink([&](int, const std::string& line) {
        std::lock_guard guard(logLock);
        logged.push_back(line);
    });
    for (const CheckedCase& c : kCheckedCases) {
        SCOPED_TRACE(c.name);
        std::uint64_t flags[2] = {};
        // Round 0 runs with real watches and sets the standard, round 1 allows 0 watches and so
        // has to find the same change by checking.
        for (int limited = 0; limited < 2; ++limited) {
            TempFolder folder{"ovwatch"};
            const std::string file = folder / "lib.xml";
            if (c.existsAtStart) ovtest::writeFile(file, "one");
            auto watcher = std::make_shared<OVInotifyPathWatcher>(limited ? 0 : OVInotifyPathWatcher::kNoWatchLimit);
            watcher->setSettleTime(20ms);
            // Declared after the watcher and therefore destroyed before it, like the observers in
            // the fixture's tests.
            RecordingObserver observer(watcher.get());
            watcher->watchPath(file, &observer);
            c.change(file);
            ASSERT_TRUE(observer.waitForReports(file, 1));
            flags[limited] = lastFlags(observer, file);
        }
        EXPECT_NE(flags[0], 0u);
        EXPECT_EQ(flags[1], flags[0]);
    }
    OVLogSetSink({});
    std::lock_guard guard(logLock);
    // Four cases give four watchers with a limit of 0 and one line each, so 4 lines; the four
    // watchers without a limit must log nothing.
    EXPECT_EQ(logged.size(), std::size(kCheckedCases)) << "one line per limited watcher";
}

TEST(PathWatcherWithoutWatches, SaysSoOnceAtLevelTwo) {
    std::vector<std::pair<int, std::string>> logged;
    std::mutex logLock;
    OVLogSetSink([&](int level, const std::string& line) {
        std::lock_guard guard(logLock);
        logged.emplace_back(level, line);
    });
    TempFolder folder{"ovwatch"};
    const std::string first = folder / "a.xml", second = folder / "b.xml";
    {
        // The scope ends the watcher before the sink is taken out and the lines are counted.
        OVInotifyPathWatcher watcher(0);
        RecordingObserver observer(&watcher);
        watcher.watchPath(first, &observer);
        watcher.watchPath(second, &observer);
        // Gives the watcher another occasion to complain: two registrations and a refresh must
        // still add up to one line, which names the first path.
        watcher.refreshAllPaths(&observer);
        ovtest::writeFile(second, "x");
        ASSERT_TRUE(observer.waitForReports(second, 1));
    }
    OVLogSetSink({});
    std::lock_guard guard(logLock);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, 2);
    EXPECT_EQ(logged[0].second, "ovbrowse[2]: cannot watch " + first +
                                    ": the system's limit of inotify watches is reached (fs.inotify.max_user_watches); "
                                    "checking every second instead");
}

// --- Settings ---------------------------------------------------------------------------

TEST(PathWatcherSettleTime, ComesFromTheEnvironment) {
    struct Case {
        const char* value;
        long expected;
    };
    // A whole number in range is taken as it is, 0 included. The rest falls back to 100: an unset
    // value, text, a number with a unit such as "12ms", a negative one, one too large for the
    // integer type, and 60001, which is over the accepted range.
    const Case cases[] = {{nullptr, 100}, {"", 100},     {"250", 250}, {"0", 0},
                          {"junk", 100},  {"12ms", 100}, {"-5", 100},  {"99999999999999999999", 100},
                          {"60001", 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) ::setenv("OV_PATH_WATCHER_SETTLE_MS", c.value, 1);
        else ::unsetenv("OV_PATH_WATCHER_SETTLE_MS");
        // Made anew for each case, after the variable has been set, so that it starts from the
        // value under test.
        OVInotifyPathWatcher watcher;
        EXPECT_EQ(watcher.settleTime().count(), c.expected);
    }
    ::unsetenv("OV_PATH_WATCHER_SETTLE_MS");
}

}  // namespace
