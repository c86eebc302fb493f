//===- ChangeWatchingTest.cpp - the plug-in's reaction to watched changes ---*- C++ -*-===//
//
// One table: each case builds a plug-in object on a library in a temp folder, sets the
// preferences, the automatic reload switch, the load lock and the stale mark, does one
// thing (an event, a switch, a load, an unload) and checks the exact calls that reached
// the recording watcher, the library path, the stale mark, whether a load worker ran and
// whether the modification date was forgotten.
//===----------------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "LoadingTestSetup.h"
#include "TestFiles.h"
#include "TestManagers.h"
#include "core/OVMelvanoPlugin.h"
#include "host/OVConstants.h"
#include "host/OVLog.h"
#include "host/OVPathWatcher.h"
#include "host/OVPluginManager.h"
#include "platform/services/Preferences.h"
#include "platform/system/Timestamp.h"
#include "platform/system/URL.h"

namespace {

using ovtest::waitFor;
using ovtest::WatcherCall;

/// The paths a case speaks of, resolved per case in its own temp folder.
enum class P { None, Prefs, Library, Folder, Moved, Missing, OtherFolder, Unknown };

// What build does to the shared list of libraries once the plug-in object exists. The plug-in was
// created from the earlier list, so a difference shows up only if the action makes it read the
// list again.
enum class Prefs {
    Keep,            // as at construction
    Same,            // rewritten, naming the same library
    Moved,           // naming an existing library elsewhere
    MovedMissing,    // naming a library that does not exist
    Removed,         // the list removed
    EmptyText,       // a first entry ""
    PlainPath,       // the moved library's path as a plain text, not a URL
    URLWithoutPath,  // "file://host"
};

// Deliver uses the case's path and flags; the other actions ignore them, so those rows carry
// P::None and 0.
enum class Action { Deliver, AutoReloadOn, LoadData, LoadDataTwice, Unload };

// The defaults describe a plug-in in normal use, and a case changes only what it needs. The values
// are applied by build, in an order that matters there.
struct CaseSetup {
    bool haveLibrary = true;    // the preferences name the library at construction
    bool libraryExists = true;  // its file exists at construction
    bool autoReload = true;
    bool loadLock = true;
    bool stale = false;
    // Unlike libraryExists = false, the file is still there while the plug-in is created and the
    // load lock is made, and only then disappears.
    bool deleteLibrary = false;  // the file goes before the action
    Prefs prefs = Prefs::Keep;   // written before the action
};

// Rows fill this by position: calls, path, stale, loadStarted, dateForgotten. The last three are
// all bool, so a field inserted or swapped here would silently change what existing rows mean.
struct Expected {
    // The full list in the order the calls were made; a missing, extra or reordered call fails the
    // case. P::None stands for a call that carries no path, as in refreshAll.
    std::vector<std::pair<std::string, P>> calls;
    P dBasePath = P::Library;
    // Compared only when loadStarted is false. When a load ran, the test demands a cleared mark
    // instead, so the many rows with true here followed by true for loadStarted do not expect a
    // stale plug-in at the end.
    bool stale = false;
    bool loadStarted = false;
    bool dateForgotten = false;
};

// The name also becomes part of the test's name, so it must be unique in the table and use only
// letters, digits and underscores.
struct WatchCase {
    const char* name;
    CaseSetup setup;
    Action action;
    // A Deliver row must name a real path, because the test dereferences the optional that P::None
    // would leave empty.
    P path = P::None;  // of the event
    std::uint64_t flags = 0;
    Expected expected;
};

// GoogleTest prints a failing parameter through this operator, so a report shows the case name
// instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const WatchCase& c) { return out << c.name; }

const CaseSetup kInUse{};  // library present, automatic reload on, load lock made, fresh

// Works on a copy, so a change made for one row never reaches kInUse or another row.
CaseSetup with(auto change) {
    CaseSetup s = kInUse;
    change(s);
    return s;
}

// Example of reading a row: library_written delivers OVPathWritten for the library and expects no
// watcher call, the same library path, a load worker that ran (so a cleared mark) and a date that
// is kept. With flags 0, library_flags0 differs only in expecting a refresh of that path first.
const WatchCase kCases[] = {
    // Events for the library file.
    {"library_flags0",
     kInUse,
     Action::Deliver,
     P::Library,
     0,
     {{{"refresh", P::Library}}, P::Library, true, true, false}},
    {"library_written", kInUse, Action::Deliver, P::Library, OVPathWritten, {{}, P::Library, true, true, false}},
    {"library_gone_deleted",
     with([](CaseSetup& s) { s.deleteLibrary = true; }),
     Action::Deliver,
     P::Library,
     OVPathDeleted,
     {{{"refreshAll", P::None}}, P::Library, true, true, true}},
    {"library_gone_flags0",
     with([](CaseSetup& s) { s.deleteLibrary = true; }),
     Action::Deliver,
     P::Library,
     0,
     {{{"refresh", P::Library}, {"refreshAll", P::None}}, P::Library, true, true, true}},
    {"library_autoReloadOff",
     with([](CaseSetup& s) { s.autoReload = false; }),
     Action::Deliver,
     P::Library,
     OVPathWritten,
     {{}, P::Library, true, false, false}},
    {"library_beforeLoadLock",
     with([](CaseSetup& s) { s.loadLock = false; }),
     Action::Deliver,
     P::Library,
     OVPathWritten,
     {{}, P::Library, true, false, false}},

    // Events for the preferences file.
    {"prefs_flags0_notReread",
     with([](CaseSetup& s) { s.prefs = Prefs::Moved; }),
     Action::Deliver,
     P::Prefs,
     0,
     {{{"refresh", P::Prefs}}, P::Library, false, false, false}},
    {"prefs_written_sameLibrary",
     with([](CaseSetup& s) { s.prefs = Prefs::Same; }),
     Action::Deliver,
     P::Prefs,
     OVPathWritten,
     {{}, P::Library, false, false, false}},
    {"prefs_written_newLibrary",
     with([](CaseSetup& s) { s.prefs = Prefs::Moved; }),
     Action::Deliver,
     P::Prefs,
     OVPathWritten,
     {{{"remove", P::Library}, {"remove", P::Folder}, {"watch", P::Moved}}, P::Moved, true, true, false}},
    {"prefs_renamed_newLibraryMissing",
     with([](CaseSetup& s) { s.prefs = Prefs::MovedMissing; }),
     Action::Deliver,
     P::Prefs,
     OVPathRenamed,
     {{{"remove", P::Library}, {"remove", P::Folder}, {"watch", P::Missing}, {"refreshAll", P::None}},
      P::Missing,
      true,
      true,
      true}},
    {"prefs_written_newLibrary_autoReloadOff",
     with([](CaseSetup& s) {
         // With the switch off, the row still expects the watches to move to the new library, but
         // the plug-in stays stale and no load runs.
         s.prefs = Prefs::Moved;
         s.autoReload = false;
     }),
     Action::Deliver,
     P::Prefs,
     OVPathWritten,
     {{{"remove", P::Library}, {"remove", P::Folder}, {"watch", P::Moved}}, P::Moved, true, false, false}},
    {"prefs_written_listRemoved",
     with([](CaseSetup& s) { s.prefs = Prefs::Removed; }),
     Action::Deliver,
     P::Prefs,
     OVPathWritten,
     {{}, P::Library, false, false, false}},
    {"prefs_written_emptyEntry",
     with([](CaseSetup& s) { s.prefs = Prefs::EmptyText; }),
     Action::Deliver,
     P::Prefs,
     OVPathWritten,
     {{}, P::Library, false, false, false}},
    {"prefs_written_plainPath",
     with([](CaseSetup& s) { s.prefs = Prefs::PlainPath; }),
     Action::Deliver,
     P::Prefs,
     OVPathWritten,
     {{{"remove", P::Library}, {"remove", P::Folder}, {"watch", P::Moved}}, P::Moved, true, true, false}},
    {"prefs_written_fileURLWithoutPath",
     with([](CaseSetup& s) { s.prefs = Prefs::URLWithoutPath; }),
     Action::Deliver,
     P::Prefs,
     OVPathWritten,
     {{{"remove", P::Library}, {"remove", P::Folder}, {"refreshAll", P::None}}, P::None, true, true, true}},

    // Events for folders and other paths.
    {"libraryFolder_flags0",
     kInUse,
     Action::Deliver,
     P::Folder,
     0,
     {{{"removeAll", P::None}, {"watch", P::Prefs}, {"watch", P::Library}}, P::Library, true, true, false}},
    {"libraryFolder_deleted", kInUse, Action::Deliver, P::Folder, OVPathDeleted, {{}, P::Library, false, false, false}},
    {"otherFolder_flags0", kInUse, Action::Deliver, P::OtherFolder, 0, {{}, P::Library, false, false, false}},
    {"unknownPath_flags0", kInUse, Action::Deliver, P::Unknown, 0, {{}, P::Library, false, false, false}},
    {"unknownPath_written", kInUse, Action::Deliver, P::Unknown, OVPathWritten, {{}, P::Library, false, false, false}},

    // The automatic reload switch.
    {"autoReload_sameValue_noReread",
     with([](CaseSetup& s) { s.prefs = Prefs::Moved; }),
     Action::AutoReloadOn,
     P::None,
     0,
     {{}, P::Library, false, false, false}},
    {"autoReload_on_libraryMoved",
     with([](CaseSetup& s) {
         // The list changes while the switch is off, and turning it on is what makes the plug-in
         // notice. Only the old library's watch is removed here, not its folder's as in the event
         // rows, and no load follows.
         s.prefs = Prefs::Moved;
         s.autoReload = false;
     }),
     Action::AutoReloadOn,
     P::None,
     0,
     {{{"remove", P::Library}, {"watch", P::Moved}}, P::Moved, true, false, false}},

    // Loads and unloads.
    {"loadData_beforeLoadLock",
     with([](CaseSetup& s) {
         // The stale mark gives loadData something to do. Without a load lock beforehand, the load
         // is expected to register the watches; loadData_afterLoadLock has the lock already and
         // expects none.
         s.loadLock = false;
         s.stale = true;
     }),
     Action::LoadData,
     P::None,
     0,
     {{{"watch", P::Prefs}, {"watch", P::Library}}, P::Library, false, true, false}},
    {"loadData_beforeLoadLock_libraryMissing",
     with([](CaseSetup& s) {
         s.loadLock = false;
         s.stale = true;
         // A missing library file is expected to add a third watch, on its folder, after the one
         // on the file path itself.
         s.libraryExists = false;
     }),
     Action::LoadData,
     P::None,
     0,
     {{{"watch", P::Prefs}, {"watch", P::Library}, {"watch", P::Folder}}, P::Library, false, true, false}},
    {"loadData_twiceBeforeLoadLock",
     with([](CaseSetup& s) {
         // The second call is expected to register the same two watches again, which makes four
         // calls in all.
         s.loadLock = false;
         s.stale = true;
     }),
     Action::LoadDataTwice,
     P::None,
     0,
     {{{"watch", P::Prefs}, {"watch", P::Library}, {"watch", P::Prefs}, {"watch", P::Library}},
      P::Library,
      false,
      true,
      false}},
    {"loadData_afterLoadLock",
     with([](CaseSetup& s) { s.stale = true; }),
     Action::LoadData,
     P::None,
     0,
     {{}, P::Library, false, true, false}},
    {"loadData_noLibraryPath",
     with([](CaseSetup& s) {
         // With no library in the preferences, the two watch calls after the one for the
         // preferences file are still expected, each without a path.
         s.haveLibrary = false;
         s.loadLock = false;
         s.stale = true;
     }),
     Action::LoadData,
     P::None,
     0,
     {{{"watch", P::Prefs}, {"watch", P::None}, {"watch", P::None}}, P::None, false, true, false}},
    {"unloadData_keepsWatches",
     kInUse,
     Action::Unload,
     P::None,
     0,
     {{{"refreshAll", P::None}}, P::Library, true, false, true}},
};

// A well-formed property list whose root is an empty dictionary: enough for a file that exists and
// parses, with no tracks to load.
constexpr std::string_view kEmptyLibrary =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict/></plist>\n";

// Any date other than distantPast would do, since the test only asks whether the plug-in has reset
// its date to distantPast.
const ov::platform::Timestamp kSomeDate = ov::platform::Timestamp::fromSecondsSince1970(1'000'000'000.0);

// Each test works on process-wide objects: the preferences store, the plug-in manager and the
// recording watcher. SetUp makes the files, build brings the plug-in to the case's starting state,
// and TearDown takes it out again. The TEST_F tests below share the fixture but have no parameter,
// so they must not call GetParam.
class ChangeWatchingTest : public ::testing::TestWithParam<WatchCase> {
protected:
    // Music/Library.xml is left to build, because some cases need it absent. The Gone folder is
    // never made, so P::Missing lacks even its parent folder.
    void SetUp() override {
        std::filesystem::create_directories(_files / "Music");
        std::filesystem::create_directories(_files / "Moved");
        std::filesystem::create_directories(_files / "Other");
        ASSERT_TRUE(ovtest::writeFile(*path(P::Moved), kEmptyLibrary));
        ASSERT_TRUE(ovtest::writeFile(*path(P::Unknown), "notes"));
    }

    // The manager's reference and the test's own must both go before the wait, or the weak pointer
    // could never expire. The wait keeps a late worker from running on into the next test or using
    // the temp folder after it is removed.
    void TearDown() override {
        if (!_plugin) return;
        OVPluginManager::sharedPluginManager().removePlugin(_plugin.get());
        std::weak_ptr<OVMelvanoPlugin> gone = _plugin;
        _plugin.reset();
        EXPECT_TRUE(ovtest::waitUntilGone(gone)) << "a worker still holds the plug-in object";
    }

    // P::None gives an empty optional, so callers that dereference the result must rule it out
    // first. P::Prefs is the one path not built from _files.
    [[nodiscard]] OVOptionalPath path(P which) const {
        switch (which) {
        case P::None: return std::nullopt;
        case P::Prefs: return OVTavrosPrefsFilePath();
        case P::Library: return _files / "Music/Library.xml";
        case P::Folder: return _files / "Music";
        case P::Moved: return _files / "Moved/Library.xml";
        case P::Missing: return _files / "Gone/Library.xml";
        case P::OtherFolder: return _files / "Other";
        case P::Unknown: return _files / "Music/Notes.txt";
        }
        // Each enumerator returns above, so this only serves a value outside the enum. Leaving out
        // a default label lets the compiler warn when an enumerator is added without a path.
        return std::nullopt;
    }

    /// The shared preferences' list of libraries: the file URL of library, or no list.
    void writePreferences(P library) {
        // Must return here, since path(P::None) is empty and the next line dereferences it.
        if (library == P::None) return writeFirstEntry(std::nullopt);
        writeFirstEntry(ov::platform::URL::fileURLWithPath(*path(library)).absoluteString());
    }

    /// The shared list with entry as its one text, or no list.
    static void writeFirstEntry(const std::optional<std::string>& entry) {
        // Stays empty when there is no entry, which is how Prefs::Removed differs from
        // Prefs::EmptyText: the latter still stores a list, with one empty string in it.
        std::optional<ov::plist::MutableValue> list;
        if (entry) {
            list = ov::plist::MutableValue::array();
            list->append(ov::plist::MutableValue::string(*entry));
        }
        ov::platform::PreferencesStore& store = ov::platform::PreferencesStore::standard();
        ASSERT_TRUE(store.setValueForKey(OVTavrosPrefsMelvanoKey, std::move(list), OVTavrosPrefsDomainName));
        store.synchronize();
    }

    // The preferences are written before the plug-in is created, because it takes its library path
    // from them at construction. A failed ASSERT leaves only this function, so each caller must
    // check HasFatalFailure before using _plugin. The final take discards the calls recorded
    // during setup, so a test sees only those of its action.
    void build(const CaseSetup& setup) {
        if (setup.libraryExists) {
            ASSERT_TRUE(ovtest::writeFile(*path(P::Library), kEmptyLibrary));
        }
        writePreferences(setup.haveLibrary ? P::Library : P::None);
        _plugin = OVMelvanoPlugin::create();
        ASSERT_NE(_plugin, nullptr);
        OVPluginManager::sharedPluginManager().addPlugin(_plugin);
        ASSERT_EQ(_plugin->dBasePath(), setup.haveLibrary ? path(P::Library) : std::nullopt);
        // Nothing is called for false: such cases rely on the switch being off in a new plug-in.
        if (setup.autoReload) _plugin->setAutoReloadEnabled(true);
        // One lock and unlock is enough to bring the load lock into being; the check below
        // confirms that it exists exactly when the case wants it.
        if (setup.loadLock) {
            _plugin->lockLoadData();
            _plugin->unlockLoadData();
        }
        ASSERT_EQ(_plugin->didCreateLoadDataLock(), setup.loadLock);
        ASSERT_FALSE(_plugin->isLoading());
        // Set after the steps above and after the check that no load is running, so that none of
        // them can overwrite the case's starting mark and date.
        _plugin->setNeedsReload(setup.stale);
        _plugin->setModificationDate(kSomeDate);

        // The files and the list change last, when the plug-in is already set up, so that only the
        // action can bring the change to its notice.
        if (setup.deleteLibrary) std::filesystem::remove(*path(P::Library));
        switch (setup.prefs) {
        case Prefs::Keep: break;
        case Prefs::Same: writePreferences(P::Library); break;
        case Prefs::Moved: writePreferences(P::Moved); break;
        case Prefs::MovedMissing: writePreferences(P::Missing); break;
        case Prefs::Removed: writePreferences(P::None); break;
        case Prefs::EmptyText: writeFirstEntry(""); break;
        case Prefs::PlainPath: writeFirstEntry(*path(P::Moved)); break;
        case Prefs::URLWithoutPath: writeFirstEntry("file://host"); break;
        }
        (void)recordingWatcher()->take();
    }

    // Paths are resolved here because the temp folder is known only at run time. Each expected
    // call also carries this plug-in as observer, so a call made for another object fails the
    // comparison.
    [[nodiscard]] std::vector<WatcherCall> expectedCalls(const Expected& expected) const {
        std::vector<WatcherCall> calls;
        for (const auto& [op, which] : expected.calls) calls.push_back({op, path(which), _plugin.get()});
        return calls;
    }

    // Declared before _plugin so that it is destroyed after it.
    ovtest::TempFolder _files{"ovloading-watch"};
    std::shared_ptr<OVMelvanoPlugin> _plugin;
};

TEST_P(ChangeWatchingTest, DecisionTable) {
    const WatchCase& c = GetParam();
    build(c.setup);
    if (HasFatalFailure()) return;
    OVMelvanoPlugin& plugin = *_plugin;
    // Counts are taken after build and later compared with "greater than", so earlier work does
    // not matter. This tells whether a load ran, not how many did: loadData_twiceBeforeLoadLock
    // passes with one worker or two.
    const int workersBefore = countingMachinery().loadsStarted(&plugin);
    const int unloadsBefore = countingMachinery().unloadsEnded(&plugin);

    switch (c.action) {
    case Action::Deliver: recordingWatcher()->deliver(*path(c.path), c.flags, &plugin); break;
    case Action::AutoReloadOn: plugin.setAutoReloadEnabled(true); break;
    case Action::LoadData: (void)plugin.loadData(); break;
    case Action::LoadDataTwice:
        (void)plugin.loadData();
        (void)plugin.loadData();
        break;
    case Action::Unload: plugin.unloadData(); break;
    }
    // Taken as soon as the action returns, so watcher calls that arrive during the waits below are
    // not compared.
    const std::vector<WatcherCall> calls = recordingWatcher()->take();
    ASSERT_TRUE(waitFor([&] { return !plugin.isLoading(); }));
    // An unload is counted separately from loads, so its end needs a wait of its own before the
    // stale mark and the date are read.
    if (c.action == Action::Unload) {
        ASSERT_TRUE(waitFor([&] { return countingMachinery().unloadsEnded(&plugin) > unloadsBefore; }));
    }

    EXPECT_EQ(calls, expectedCalls(c.expected));
    EXPECT_EQ(plugin.dBasePath(), path(c.expected.dBasePath));
    EXPECT_EQ(countingMachinery().loadsStarted(&plugin) > workersBefore, c.expected.loadStarted)
        << "whether a load worker ran";
    // For prefs_written_newLibrary the row says stale, but a worker ran and took the mark, so it
    // must be clear by now.
    if (c.expected.loadStarted) {
        EXPECT_FALSE(plugin.needsReload()) << "the worker took the stale mark";
    } else {
        EXPECT_EQ(plugin.needsReload(), c.expected.stale);
    }
    // Compares two yes-or-no answers: a date that a load changed to something other than
    // distantPast still counts as not forgotten.
    EXPECT_EQ(plugin.modificationDate() == ov::platform::Timestamp::distantPast(), c.expected.dateForgotten);
    if (c.action == Action::AutoReloadOn) {
        EXPECT_TRUE(plugin.isAutoReloadEnabled());
    }
}

// Events on a delivery thread while the host thread loads and flips the switch: the
// library path and the load flags stay whole (ThreadSanitizer watches), and it settles.
TEST_F(ChangeWatchingTest, EventsRacingLoadsAndTheSwitchSettle) {
    build(kInUse);
    if (HasFatalFailure()) return;
    OVMelvanoPlugin& plugin = *_plugin;
    // Both paths are resolved before the thread starts, so the thread works only with finished
    // strings.
    const std::string library = *path(P::Library);
    const std::string preferences = *path(P::Prefs);
    std::atomic<bool> delivered{false};
    std::thread events([&] {
        for (int i = 0; i < 200; ++i) {
            // Even rounds deliver flags 0 and odd rounds OVPathWritten, so the 200 rounds take
            // both ways of handling a library event 100 times each.
            recordingWatcher()->deliver(library, i % 2 ? std::uint64_t{OVPathWritten} : 0, &plugin);
            recordingWatcher()->deliver(preferences, OVPathWritten, &plugin);
        }
        // The flag is set before the wake-up, so a main loop that wakes finds it already set.
        delivered = true;
        ov::platform::MainRunLoop::standard().wakeUp();
    });
    // Runs for as long as events arrive, turning the switch on in even rounds and off in odd ones.
    // The stale mark is set anew each time so that loadData has a reason to load.
    for (int i = 0; !delivered; ++i) {
        plugin.setAutoReloadEnabled(i % 2 == 0);
        plugin.setNeedsReload(true);
        (void)plugin.loadData();
        ov::platform::MainRunLoop::standard().runPending();
    }
    // The thread uses locals by reference, so it must end before any assertion below can leave the
    // function.
    events.join();
    // Both conditions are needed: with no load running, a queued one could still start.
    ASSERT_TRUE(waitFor([&] { return !plugin.isLoading() && !plugin._isLoadDataQueued(); }));
    // The preferences named the same library throughout, so no mix of events and switches may have
    // changed the path.
    EXPECT_EQ(plugin.dBasePath(), library);
    (void)recordingWatcher()->take();
}

TEST_F(ChangeWatchingTest, EveryEventIsLoggedAtLevel16BeforeItIsHandled) {
    build(kInUse);
    if (HasFatalFailure()) return;
    struct Line {
        int level;
        std::string text;
    };
    std::vector<Line> lines;
    // Threshold and sink belong to the whole process, so the old threshold is kept and put back
    // for later tests.
    const int threshold = OVLogThreshold();
    OVLogSetThreshold(16);
    OVLogSetSink([&](int level, const std::string& line) { lines.push_back({level, line}); });
    // An unknown path leads to no watcher call and no load in the table above, which leaves the
    // event's own line as the only one expected.
    const std::string unknown = *path(P::Unknown);
    recordingWatcher()->deliver(unknown, OVPathWritten, _plugin.get());
    // The sink refers to the local lines and has to be removed before the function ends. That
    // happens ahead of the assertions, because a failed ASSERT returns at once.
    OVLogSetSink({});
    OVLogSetThreshold(threshold);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 16);
    EXPECT_NE(lines[0].text.find("watchedPathChanged:" + unknown), std::string::npos) << lines[0].text;
    (void)recordingWatcher()->take();
}

// Names each test after its row, for example
// Cases/ChangeWatchingTest.DecisionTable/library_flags0, so one case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, ChangeWatchingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WatchCase>& info) { return std::string(info.param.name); });

}  // namespace
