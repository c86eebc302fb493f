//===- LibraryLocationTest.cpp - finding and following the library, priority, artwork binding ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "core/MelvanoAccessSlots.h"
#include "host/OVPluginManager.h"
#include "platform/desktop/ApplicationFramework.h"
#include "platform/system/RunLoop.h"

namespace {

using coretest::textList;
using ov::plist::MutableValue;
using ovtest::WatcherCall;

// Checks how the plug-in finds its library file, follows changes to it, reads its load priority
// and binds the artwork functions. Tests write preferences or environment settings first and then
// create a plug-in or ask it to synchronise. The results show in its path, its stale mark, the
// recorded watcher calls and the counted loads. The recorder, preferences, environment and
// function slots belong to the whole process, so tests clear or restore what they touch. Watcher
// calls and load counts are matched by object address, which a later plug-in may reuse.
constexpr const char* kOldPath = "/old/Library.xml";

// One row serves three checks: the path right after construction, the effect of a sync with
// automatic reload off, and whether a sync starts a load with it on. The defaults describe a sync
// that replaces kOldPath with no path, so short rows mean exactly that.
struct ReaderCase {
    const char* name;
    std::optional<MutableValue> list;  // none: the key is absent
    std::optional<std::string> atConstruction;
    std::optional<std::string> old = kOldPath;  // the path before the sync
    bool syncChanges = true;
    std::optional<std::string> afterSync = std::nullopt;
};

// Construction and sync treat the first entry differently. Construction takes a path from a file
// URL and otherwise has none; a sync keeps text that is not a file URL as it stands, so "/plain
// path/Library.xml" gives no path at first and that same text after a sync. An equal path means no
// change, as with the empty text over an empty old path, but having no path counts as a change
// even when there was none before.
std::vector<ReaderCase> readerCases() {
    // The text would be a good location inside a list, so it is the wrong type alone that rules it
    // out.
    MutableValue notAList = MutableValue::string("file:///music/Library.xml");
    // A usable URL follows the number, which shows that the search does not move on to later
    // entries.
    MutableValue numberFirst = MutableValue::array();
    numberFirst.append(MutableValue::integer(7));
    numberFirst.append(MutableValue::string("file:///music/Library.xml"));
    return {
        {"list missing", std::nullopt, std::nullopt},
        {"list missing, old path none too: still marked stale", std::nullopt, std::nullopt, std::nullopt},
        {"list empty", textList({}), std::nullopt},
        {"empty text", textList({""}), std::nullopt, kOldPath, true, ""},
        {"empty text, old path empty too", textList({""}), std::nullopt, "", false, ""},
        {"file URL", textList({"file:///music/Library.xml"}), "/music/Library.xml", kOldPath, true,
         "/music/Library.xml"},
        {"escaped space", textList({"file:///my%20music/Lib%20rary.xml"}), "/my music/Lib rary.xml", kOldPath, true,
         "/my music/Lib rary.xml"},
        {"file URL with a host", textList({"file://localhost/music/Library.xml"}), "/music/Library.xml", kOldPath, true,
         "/music/Library.xml"},
        {"not a file URL", textList({"http://example.org/Library.xml"}), std::nullopt, kOldPath, true,
         "http://example.org/Library.xml"},
        {"no URL at all", textList({"/plain path/Library.xml"}), std::nullopt, kOldPath, true,
         "/plain path/Library.xml"},
        {"file URL without a path", textList({"file://host"}), std::nullopt},
        {"second entry ignored", textList({"file:///a/First.xml", "file:///b/Second.xml"}), "/a/First.xml", kOldPath,
         true, "/a/First.xml"},
        {"unchanged location", textList({"file:///old/Library.xml"}), kOldPath, kOldPath, false, kOldPath},
        {"list of another type", notAList, std::nullopt},
        {"first entry not a text", numberFirst, std::nullopt},
    };
}

class LibraryLocationTest : public testing::Test {
protected:
    // The recorder is shared by the process and may still hold calls from earlier tests.
    void SetUp() override { coretest::forgetWatcherCalls(); }
    void TearDown() override { coretest::setLibraryList(std::nullopt); }

    /// A plug-in whose path is old, marked fresh, with nothing recorded yet.
    static std::shared_ptr<OVMelvanoPlugin> pluginAt(const std::optional<std::string>& old) {
        auto plugin = OVMelvanoPlugin::create();
        plugin->setDBasePath(old);
        // Has to follow setDBasePath, which marks the plug-in stale even when the path stays the
        // same.
        plugin->setNeedsReload(false);
        coretest::forgetWatcherCalls();
        return plugin;
    }
};

TEST_F(LibraryLocationTest, ReadersOfTheSharedPreferences) {
    for (const ReaderCase& c : readerCases()) {
        SCOPED_TRACE(c.name);
        coretest::setLibraryList(c.list);

        {
            // The plug-in of the previous row has been destroyed, and its teardown is on record. A
            // new one at the same address would seem to have made those calls.
            coretest::forgetWatcherCalls();
            const auto plugin = OVMelvanoPlugin::create();
            ASSERT_TRUE(plugin);
            EXPECT_EQ(plugin->dBasePath(), c.atConstruction);
            // Construction reads the path but sets up no watch; that starts with a sync.
            EXPECT_TRUE(coretest::takeCallsFor(plugin.get()).empty());
        }

        // Following the preferences with automatic reload off: path, watches, stale mark.
        {
            const auto plugin = pluginAt(c.old);
            plugin->syncToTavrosPlistDBasePath();
            const auto calls = coretest::takeCallsFor(plugin.get());
            if (c.syncChanges) {
                EXPECT_EQ(plugin->dBasePath(), c.afterSync);
                EXPECT_TRUE(plugin->needsReload());
                // The old path is given up before the new one is watched, and the removal is made
                // even when the old path is none. For the "file URL" row the record is remove
                // "/old/Library.xml", then watch "/music/Library.xml". With no new path the
                // removal stands alone.
                std::vector<WatcherCall> expected{{"remove", c.old, plugin.get()}};
                if (c.afterSync) expected.push_back({"watch", c.afterSync, plugin.get()});
                EXPECT_EQ(calls, expected);
            } else {
                EXPECT_EQ(plugin->dBasePath(), c.old);
                EXPECT_FALSE(plugin->needsReload());
                EXPECT_TRUE(calls.empty());
            }
        }

        // With automatic reload on and loading begun, a change starts a load; none otherwise.
        {
            const auto plugin = pluginAt(c.old);
            OVPluginManager::sharedPluginManager().addPlugin(plugin);
            // Loading counts as begun once the lock exists; no load is started here.
            (void)plugin->loadDataLock(true);
            // The qualified name calls the version of the named base class, even where the plug-in
            // class has its own.
            plugin->OVMelvanoMediaManager::setAutoReloadEnabled(true);
            // Counts are kept by address, which a later plug-in object may reuse.
            const int loadsBefore = coretest::machinery().loadsStarted(plugin.get());
            plugin->syncToTavrosPlistDBasePath();
            // A load started by the sync may still be running, so the main run loop is served
            // until it ends, for ten seconds at most. Without a load the condition holds from the
            // start.
            ASSERT_TRUE(ov::platform::MainRunLoop::standard().runUntil([&] { return !plugin->isLoading(); },
                                                                       std::chrono::seconds(10)));
            // Works in both directions: a change must raise the count, and an unchanged path must
            // leave it alone.
            EXPECT_EQ(coretest::machinery().loadsStarted(plugin.get()) > loadsBefore, c.syncChanges);
            OVPluginManager::sharedPluginManager().removePlugin(plugin.get());
        }
    }
}

// The setter does not compare paths as a sync does. Setting the same text again marks the library
// stale, but it leaves the watches alone.
TEST_F(LibraryLocationTest, SetDBasePathMarksStaleEvenWithTheSameText) {
    const auto plugin = pluginAt("/music/Library.xml");
    plugin->setDBasePath("/music/Library.xml");
    EXPECT_TRUE(plugin->needsReload());
    EXPECT_EQ(plugin->dBasePath(), "/music/Library.xml");
    EXPECT_TRUE(coretest::takeCallsFor(plugin.get()).empty());
}

TEST_F(LibraryLocationTest, TeardownForgetsTheObserversWatches) {
    auto plugin = pluginAt("/music/Library.xml");
    plugin->syncToTavrosPlistDBasePath();
    // Kept for comparison with the recorded calls and not dereferenced, since the object is gone
    // after the reset.
    const OVPathWatcherObserver* observer = plugin.get();
    plugin.reset();
    const auto calls = coretest::takeCallsFor(observer);
    ASSERT_FALSE(calls.empty());
    // The sync has already recorded a remove and a watch, so the last call is the one that belongs
    // to the teardown.
    EXPECT_EQ(calls.back(), (WatcherCall{"removeAll", std::nullopt, observer}));
}

// Teardown gives up the fields a load uses under the load lock: while another thread
// holds it, teardown cannot end. The holder yields for a while before it lets go; a
// teardown that did not wait would end first.
TEST_F(LibraryLocationTest, TeardownWaitsForTheLoadLock) {
    auto plugin = pluginAt("/music/Library.xml");
    std::mutex orderLock;
    std::vector<std::string> order;
    auto note = [&](const char* what) {
        std::lock_guard guard(orderLock);
        order.emplace_back(what);
    };
    std::atomic<bool> locked{false}, tearingDown{false};
    // The owning pointer moves into the other thread. This raw one stays valid for the holder
    // because the destructor cannot finish before the holder unlocks.
    OVMelvanoPlugin* raw = plugin.get();
    std::thread holder([&] {
        raw->lockLoadData();
        // The main thread waits for this flag before it starts the teardown, so the lock is sure
        // to be held by then.
        locked = true;
        while (!tearingDown) std::this_thread::yield();
        for (int i = 0; i < 20000; ++i) std::this_thread::yield();
        // Noted while the load lock is still held. Noted after the unlock, it could lose the race
        // with "torn down" even when teardown had waited properly.
        note("unlocked");
        raw->unlockLoadData();
    });
    while (!locked) std::this_thread::yield();
    // Takes over the test's owning pointer, so the reset below destroys the plug-in on this
    // thread. The lambda is mutable because it changes its captured pointer.
    std::thread teardown([&, last = std::move(plugin)]() mutable {
        tearingDown = true;
        last.reset();
        note("torn down");
    });
    holder.join();
    teardown.join();
    EXPECT_EQ(order, (std::vector<std::string>{"unlocked", "torn down"}));
}

TEST_F(LibraryLocationTest, CanLoadDataNeedsAnExistingFileOrFolder) {
    const std::string folder = coretest::store().folder();
    const std::string file = folder + "/Library.xml";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is checked.
    std::ofstream(file) << "<plist/>";
    struct Case {
        std::optional<std::string> path;
        bool expected;
    };
    const Case cases[] = {
        {.path = std::nullopt, .expected = false},
        {.path = "", .expected = false},
        {.path = folder + "/missing.xml", .expected = false},
        {.path = file, .expected = true},
        {.path = folder, .expected = true},
        {.path = folder + "/missing/", .expected = false},
    };
    // One plug-in serves all rows, so the answer has to follow the current path and not an earlier
    // result.
    const auto plugin = OVMelvanoPlugin::create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.value_or("<none>"));
        plugin->setDBasePath(c.path);
        EXPECT_EQ(plugin->canLoadData(), c.expected);
    }
    std::filesystem::remove(file);
}

// Numbers from 0 to 1 are applied, both ends included; anything else leaves the default of 0.5.
// Text counts by its leading number: "  .75 fast" gives 0.75, and "abc" gives 0.0, which is in
// range and so is applied. Text too large for a double is out of range, while text too close to
// zero becomes 0.0. A boolean does not count as a number here.
TEST(ThreadPriorityTest, AppliedOnlyWithinZeroToOne) {
    constexpr double kDefault = 0.5;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::optional<MutableValue> value;
        double expected;
    };
    const Case cases[] = {
        {"absent", std::nullopt, kDefault},
        {"0.0", MutableValue::real(0.0), 0.0},
        {"1.0", MutableValue::real(1.0), 1.0},
        {"0.3", MutableValue::real(0.3), 0.3},
        {"integer 1", MutableValue::integer(1), 1.0},
        {"integer 0", MutableValue::integer(0), 0.0},
        {"1.5", MutableValue::real(1.5), kDefault},
        {"-0.1", MutableValue::real(-0.1), kDefault},
        {"NaN", MutableValue::real(nan), kDefault},
        {"text 0.25", MutableValue::string("0.25"), 0.25},
        {"text with leading blanks and a tail", MutableValue::string("  .75 fast"), 0.75},
        {"text with a plus sign", MutableValue::string("+1"), 1.0},
        {"text abc", MutableValue::string("abc"), 0.0},
        {"empty text", MutableValue::string(""), 0.0},
        {"text 2", MutableValue::string("2"), kDefault},
        {"text -0.5", MutableValue::string("-0.5"), kDefault},
        {"text nan", MutableValue::string("nan"), kDefault},
        {"text too large for a double", MutableValue::string("1e400"), kDefault},
        {"text too large, negative", MutableValue::string("-1e400"), kDefault},
        {"text too large by its digits", MutableValue::string(std::string(400, '9') + ".5"), kDefault},
        {"text too close to zero", MutableValue::string("1e-400"), 0.0},
        {"text too close to zero by its digits", MutableValue::string("0." + std::string(400, '0') + "7 fast"), 0.0},
        {"text with an exponent beyond any integer", MutableValue::string("1e99999999999999999999"), kDefault},
        {"boolean", MutableValue::boolean(true), kDefault},
        {"array", MutableValue::array(), kDefault},
    };
    constexpr std::string_view kKey = "MediaBrowserThreadPriorityAudioGrabber";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coretest::setApplicationValue(kKey, c.value);
        // Comparing through string_view compares the characters; two plain const char pointers
        // would be compared by address.
        if (std::string_view(c.name) == "NaN") {
            // Only meaningful when the stored file gives the NaN back.
            const auto stored = coretest::store().applicationValueForKey(kKey).value().asNumber();
            ASSERT_TRUE(stored && std::isnan(*stored));
        }
        // Made after the value is stored, so it starts from this row's preference.
        const auto plugin = OVMelvanoPlugin::create();
        EXPECT_DOUBLE_EQ(plugin->loadThreadPriority(), c.expected);
    }
    coretest::setApplicationValue(kKey, std::nullopt);
}

/// Points the artwork library's folder somewhere for the life of the scope.
class ScopedArtworkFolder {
public:
    explicit ScopedArtworkFolder(const std::string& folder) {
        // Copied into a string, because the pointer from getenv may become invalid once setenv
        // changes the variable.
        if (const char* old = std::getenv("OV_MELVANO_ACCESS_FRAMEWORK")) _old = old;
        ::setenv("OV_MELVANO_ACCESS_FRAMEWORK", folder.c_str(), 1);
    }
    ~ScopedArtworkFolder() {
        if (_old) ::setenv("OV_MELVANO_ACCESS_FRAMEWORK", _old->c_str(), 1);
        else ::unsetenv("OV_MELVANO_ACCESS_FRAMEWORK");
        // The version is process-wide too. It is put back to a fixed value that allows binding,
        // not to a saved one, so a scope always ends at 1001.0.
        ov::platform::setApplicationFrameworkVersionNumber(1001.0);
    }

private:
    // None means the variable was not set, which the destructor restores by unsetting it, not by
    // storing an empty text.
    std::optional<std::string> _old;
};

// A stand-in shows that a missing name stores none rather than leaving the slot alone.
std::int32_t standIn(void*, const char*, std::int32_t, void**, std::int32_t*) { return -1; }

// Binding starts at version 1001.0: 1000.999 is still too old, and NaN does not bind either.
TEST(ArtworkBindingTest, BindsByVersionAndFillsTheSlotsItFinds) {
    struct Case {
        double frameworkVersion;
        bool binds;
    };
    const Case cases[] = {{.frameworkVersion = 1000.0, .binds = false},
                          {.frameworkVersion = 1000.999, .binds = false},
                          {.frameworkVersion = 999.0, .binds = false},
                          {.frameworkVersion = -1.0, .binds = false},
                          {.frameworkVersion = std::numeric_limits<double>::quiet_NaN(), .binds = false},
                          {.frameworkVersion = 1001.0, .binds = true},
                          {.frameworkVersion = 2000.5, .binds = true}};
    ScopedArtworkFolder folder(OVTEST_ARTWORK_FRAMEWORK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameworkVersion);
        ov::platform::setApplicationFrameworkVersionNumber(c.frameworkVersion);
        // The slots are process-wide and still hold what the previous row bound, so they are
        // cleared before the next plug-in is made.
        MVAccessContextCreate = nullptr;
        MVAccessContextRetain = nullptr;
        MVAccessContextRelease = nullptr;
        MVAccessCopyArtwork = nullptr;
        MVAccessCopyArtworkWithURL = &standIn;
        const auto plugin = OVMelvanoPlugin::create();
        EXPECT_EQ(plugin->loadedMelvanoArtworkFramework(), c.binds);
        if (c.binds) {
            // An ASSERT, because the slot is called below and a null one would crash the test.
            ASSERT_NE(MVAccessContextCreate, nullptr);
            EXPECT_NE(MVAccessContextRetain, nullptr);
            EXPECT_NE(MVAccessContextRelease, nullptr);
            EXPECT_NE(MVAccessCopyArtwork, nullptr);
            // This name is missing from the test library, yet the binding still counts as loaded
            // and the slot is emptied.
            EXPECT_EQ(MVAccessCopyArtworkWithURL, nullptr);
            // The slots hold the library's own functions.
            void* context = nullptr;
            EXPECT_EQ(MVAccessContextCreate(nullptr, &context), 0);
            EXPECT_NE(context, nullptr);
            MVAccessContextRelease(context);
        } else {
            EXPECT_EQ(MVAccessContextCreate, nullptr);
            EXPECT_EQ(MVAccessCopyArtworkWithURL, &standIn);
        }
    }
}

TEST(ArtworkBindingTest, MissingFolderOrLibraryDoesNotBind) {
    const std::string folder = coretest::store().folder();
    // This folder exists but holds no library, while the other path does not exist at all, so the
    // two rows fail at different points.
    std::filesystem::create_directories(folder + "/Empty.framework");
    for (const std::string& path : {folder + "/Missing.framework/", folder + "/Empty.framework/"}) {
        SCOPED_TRACE(path);
        ScopedArtworkFolder scoped(path);
        EXPECT_FALSE(OVMelvanoPlugin::create()->loadedMelvanoArtworkFramework());
    }
}

}  // namespace
