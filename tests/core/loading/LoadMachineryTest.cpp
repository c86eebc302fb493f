//===- LoadMachineryTest.cpp - the load state table with a manager of another library ---*- C++ -*-===//
//
// The managers here override only performLoadData and canLoadData, so every request runs
// through the process's machinery. Loads are held at a gate while a test makes its
// requests; the test waits on conditions that the workers announce, never on time.
//===----------------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "TestManagers.h"
#include "host/OVLog.h"
#include "host/OVPluginManager.h"

namespace {

using ovtest::CountingLoadManager;
using ovtest::TestManager;
using ovtest::waitFor;

/// Collects the log lines of the process while it lives.
class LogCapture {
public:
    // The sink keeps a pointer to this object, which is why copying is deleted: a copy's
    // destructor would take the original's sink away.
    LogCapture() {
        OVLogSetSink([this](int, const std::string& line) {
            // Lines can come from a worker while the test thread counts, so both sides take the
            // lock.
            std::lock_guard guard(_lock);
            _lines.push_back(line);
        });
    }
    // The destructor body runs before the members are destroyed, so the sink is replaced while
    // _lock and _lines still exist. A sink set before this capture is not put back.
    ~LogCapture() { OVLogSetSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] int count(const std::string& text) const {
        std::lock_guard guard(_lock);
        int n = 0;
        // The comparison adds 0 or 1 for each line, so a line that holds the text twice still
        // counts once.
        for (const auto& line : _lines) n += line.find(text) != std::string::npos;
        return n;
    }

private:
    mutable std::mutex _lock;
    std::vector<std::string> _lines;
};

// Each test gets its own manager, registered with the process-wide plugin manager. TearDown also
// runs after a failed ASSERT in the test body, so a load still held at the gate is let go there.
class LoadMachineryTest : public ::testing::Test {
protected:
    void SetUp() override { manager = adopt(std::make_shared<TestManager>()); }
    void TearDown() override { release(manager); }

    template <typename M>
    static std::shared_ptr<M> adopt(std::shared_ptr<M> m) {
        OVPluginManager::sharedPluginManager().addPlugin(m);
        return m;
    }
    /// Lets held loads go, forgets the manager and waits until its workers have ended.
    template <typename M>
    static void release(std::shared_ptr<M>& m) {
        // The reset below clears the caller's own pointer, since it is passed by reference. A
        // second release of the same pointer therefore ends here.
        if (!m) return;
        // The gate must open first: a worker waiting there would keep the manager alive, and the
        // wait at the end would fail.
        m->gate.open();
        OVPluginManager::sharedPluginManager().removePlugin(m.get());
        // The weak pointer is taken before the reset and does not own the manager, so it can show
        // when the last owner has let go. A shared pointer to the manager kept elsewhere in a test
        // would make this wait fail.
        std::weak_ptr<M> gone = m;
        m.reset();
        EXPECT_TRUE(ovtest::waitUntilGone(gone)) << "a worker still holds the manager";
    }

    /// One complete load of stale content; the manager publishes what it returns.
    static void loadOnce(TestManager& m) {
        // Reading the count first lets the helper run at any point of a test. On a second call
        // before is 1, so the wait is for two ended loads and the earlier one cannot satisfy it.
        const int before = m.loadsEnded.load();
        m.setNeedsReload(true);
        // A fatal assertion here returns from this helper alone; the calling test runs on with its
        // next line.
        ASSERT_TRUE(m.loadData());
        ASSERT_TRUE(waitFor([&] { return m.settledAfter(before + 1); }));
    }

    /// Starts a load that waits at the gate, and makes the content stale again, as a
    /// change arriving during the load does.
    static void startHeldLoad(TestManager& m) {
        // The hold is set before the request, otherwise the worker could pass the gate before the
        // test has made its other requests.
        m.holdLoads = true;
        m.setNeedsReload(true);
        ASSERT_TRUE(m.loadData());
        // The wait is for exactly one begun load, so this helper suits a manager that has not
        // loaded before. A test with earlier loads has to write these steps out with its own
        // count.
        ASSERT_TRUE(waitFor([&] { return m.loadsBegun.load() == 1; }));
        EXPECT_TRUE(m.isLoading());
        EXPECT_FALSE(m.needsReload()) << "starting a worker clears the stale mark";
        m.setNeedsReload(true);
    }

    std::shared_ptr<TestManager> manager;
};

TEST_F(LoadMachineryTest, RequestForFreshContentStartsNothing) {
    // A new manager starts out stale, so the mark has to be cleared for the request to meet fresh
    // content.
    manager->setNeedsReload(false);
    EXPECT_FALSE(manager->loadData());
    EXPECT_FALSE(manager->isLoading());
    EXPECT_EQ(manager->loadsBegun.load(), 0);
}

TEST_F(LoadMachineryTest, RequestsDuringALoadFoldIntoOneNewWorker) {
    startHeldLoad(*manager);

    EXPECT_TRUE(manager->loadData());
    EXPECT_TRUE(manager->_isLoadDataQueued());
    EXPECT_TRUE(manager->isCancelLoadData()) << "the first request asks the running load to stop";
    EXPECT_TRUE(manager->needsReload());
    for (int i = 0; i < 2; ++i) {
        // The first request has already raised the cancel flag. Lowering it by hand before each
        // further request makes it visible if that request raised it again.
        ovtest::LoadState::setCancelLoadData(*manager, false);
        EXPECT_TRUE(manager->loadData());
        EXPECT_TRUE(manager->_isLoadDataQueued());
        EXPECT_FALSE(manager->isCancelLoadData()) << "later requests change nothing";
    }

    manager->gate.open();
    // Three requests were made during the held load, yet two loads in all are awaited: the held
    // one and a single successor for all three.
    ASSERT_TRUE(waitFor([&] { return manager->settledAfter(2); }));
    EXPECT_EQ(manager->loadsBegun.load(), 2);
    EXPECT_EQ(manager->rootChecks(), 2) << "exactly one new worker";
    EXPECT_FALSE(manager->needsReload());
    EXPECT_FALSE(manager->isCancelLoadData());
    EXPECT_EQ(manager->rootMediaGroup(), manager->lastMadeRoot());
}

TEST_F(LoadMachineryTest, CancelDropsTheQueuedRequestAndTheStaleMark) {
    startHeldLoad(*manager);
    ASSERT_TRUE(manager->loadData());
    ASSERT_TRUE(manager->_isLoadDataQueued());

    manager->cancelLoadData();
    EXPECT_FALSE(manager->_isLoadDataQueued());
    EXPECT_FALSE(manager->needsReload());
    EXPECT_TRUE(manager->isCancelLoadData());
    // The cancel request does not end the load by itself: the worker is still at the gate, so the
    // manager goes on loading until the gate opens.
    EXPECT_TRUE(manager->isLoading());

    manager->gate.open();
    ASSERT_TRUE(waitFor([&] { return manager->settledAfter(1); }));
    EXPECT_EQ(manager->loadsBegun.load(), 1) << "no new worker after a dropped request";
    EXPECT_EQ(manager->rootChecks(), 1);
    EXPECT_FALSE(manager->isCancelLoadData()) << "the worker's end clears the cancel request";
}

TEST_F(LoadMachineryTest, DisabledManagerLoadsNothingAndKeepsItsTree) {
    loadOnce(*manager);
    const OVMediaGroupPtr tree = manager->rootMediaGroup();
    ASSERT_NE(tree, nullptr);

    OVPluginManager::sharedPluginManager().setEnabled(manager.get(), false);
    // The content is marked stale so that the refusals below can come only from the manager being
    // disabled, not from fresh content.
    manager->setNeedsReload(true);
    EXPECT_TRUE(manager->isLoadingDisabled());
    EXPECT_FALSE(manager->loadData());
    EXPECT_FALSE(manager->reloadData());
    EXPECT_FALSE(manager->isLoading());
    EXPECT_TRUE(manager->needsReload()) << "a refused request leaves the stale mark";
    EXPECT_EQ(manager->loadsBegun.load(), 1);
    EXPECT_EQ(manager->rootMediaGroup(), tree);
}

TEST_F(LoadMachineryTest, QueuedRequestOfAManagerDisabledMeanwhileEndsIdle) {
    startHeldLoad(*manager);
    ASSERT_TRUE(manager->loadData());
    // The request was accepted while the manager was enabled. Disabling it now shows that the
    // queue entry is judged again when the running worker ends.
    OVPluginManager::sharedPluginManager().setEnabled(manager.get(), false);

    manager->gate.open();
    ASSERT_TRUE(waitFor([&] { return manager->settledAfter(1); }));
    EXPECT_EQ(manager->loadsBegun.load(), 1);
    EXPECT_TRUE(manager->needsReload()) << "the dropped request lost its reason, not its mark";
    EXPECT_FALSE(manager->isLoading());
}

TEST_F(LoadMachineryTest, FailureIsLoggedOnceAndClosesWhatTheLoadOpened) {
    LogCapture log;
    manager->failures = 1;
    manager->setNeedsReload(true);
    ASSERT_TRUE(manager->loadData());
    // The checks below look at what the worker does after the load has failed, so the wait also
    // covers the manager becoming idle, not just the ended load.
    ASSERT_TRUE(waitFor([&] { return manager->loadsEnded.load() == 1 && !manager->isLoading(); }));

    EXPECT_EQ(log.count("Error in _loadDataThreaded: the library went away"), 1);
    // The broader text matches the line counted above as well. Both counts being 1 means that no
    // second error line was logged in other words.
    EXPECT_EQ(log.count("Error in"), 1);
    EXPECT_EQ(manager->openBatches(), 0) << "the batch that beginBatch opened is committed";
    EXPECT_TRUE(manager->canBatch());
    EXPECT_EQ(manager->rootPublications(), 0);

    loadOnce(*manager);
    EXPECT_EQ(manager->loadsBegun.load(), 2) << "the next request starts a worker";
    EXPECT_NE(manager->rootMediaGroup(), nullptr);
    EXPECT_EQ(log.count("Error in"), 1);
}

TEST_F(LoadMachineryTest, AFailureOfAnotherKindEndsTheLoadTheSameWay) {
    LogCapture log;
    // This failure reaches the log with a different text but the same prefix, and it must leave
    // the batches just as balanced as the first kind does.
    manager->otherFailures = 1;
    manager->setNeedsReload(true);
    ASSERT_TRUE(manager->loadData());
    ASSERT_TRUE(waitFor([&] { return manager->loadsEnded.load() == 1 && !manager->isLoading(); }));

    EXPECT_EQ(log.count("Error in _loadDataThreaded: out of memory"), 1);
    EXPECT_EQ(manager->openBatches(), 0);
    EXPECT_TRUE(manager->canBatch());
    loadOnce(*manager);
    EXPECT_EQ(manager->loadsBegun.load(), 2);
}

TEST_F(LoadMachineryTest, FailureLeavesAQueuedRequestUntilTheNextWorkerEnds) {
    // The failure is set before the load starts, so it strikes the held load, at a time when
    // another request is already queued.
    manager->failures = 1;
    startHeldLoad(*manager);
    ASSERT_TRUE(manager->loadData());
    {
        LogCapture log;
        manager->gate.open();
        ASSERT_TRUE(waitFor([&] { return manager->loadsEnded.load() == 1 && !manager->isLoading(); }));
        EXPECT_EQ(log.count("Error in _loadDataThreaded: "), 1);
    }
    EXPECT_EQ(manager->loadsBegun.load(), 1) << "a failed worker starts no queued request";
    EXPECT_TRUE(manager->_isLoadDataQueued());
    EXPECT_TRUE(manager->needsReload());

    // The next request finds the manager idle; its worker's end clears the old queue
    // entry, which by then has lost its reason.
    ASSERT_TRUE(manager->loadData());
    // Two loads are awaited and not three: starting the second worker cleared the stale mark, so
    // the old queue entry finds fresh content at that worker's end and starts nothing.
    ASSERT_TRUE(waitFor([&] { return manager->settledAfter(2); }));
    EXPECT_EQ(manager->loadsBegun.load(), 2);
    EXPECT_FALSE(manager->needsReload());
}

/// What a finished load does with what performLoadData gave, after a first tree was
/// published.
struct LoadOutcomeCase {
    const char* name;
    TestManager::Result result;
    bool canLoad;
    bool performLoadDataCalled;
    bool newTreePublished;
    bool keptCurrentChecked;  // checkAndCreateRootMediaGroup(true) after the load
};

// The last row asks for a new root on purpose: with canLoad false, performLoadData is not called
// and the result has no effect. The second check, which keeps the current tree, is expected just
// where the load gave nothing, not where it gave back the current root.
const LoadOutcomeCase kLoadOutcomes[] = {
    {.name = "a new root",
     .result = TestManager::Result::NewRoot,
     .canLoad = true,
     .performLoadDataCalled = true,
     .newTreePublished = true,
     .keptCurrentChecked = false},
    {.name = "the current root",
     .result = TestManager::Result::CurrentRoot,
     .canLoad = true,
     .performLoadDataCalled = true,
     .newTreePublished = false,
     .keptCurrentChecked = false},
    {.name = "none",
     .result = TestManager::Result::None,
     .canLoad = true,
     .performLoadDataCalled = true,
     .newTreePublished = false,
     .keptCurrentChecked = true},
    {.name = "cannot load",
     .result = TestManager::Result::NewRoot,
     .canLoad = false,
     .performLoadDataCalled = false,
     .newTreePublished = false,
     .keptCurrentChecked = true},
};

TEST_F(LoadMachineryTest, WhatALoadReturnsDecidesWhatIsPublished) {
    for (const LoadOutcomeCase& c : kLoadOutcomes) {
        SCOPED_TRACE(c.name);
        auto m = adopt(std::make_shared<TestManager>());
        // The identifier is set before the first load because the published tree is expected to
        // carry it.
        m->setPluginIdentifier("org.ovbrowse.test.loading");
        loadOnce(*m);
        const OVMediaGroupPtr first = m->rootMediaGroup();
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(m->setLoadedCount(), 1);
        ASSERT_EQ(m->rootPublications(), 1);

        m->result = c.result;
        m->canLoad = c.canLoad;
        const int begun = m->loadsBegun.load();
        m->setNeedsReload(true);
        ASSERT_TRUE(m->loadData());
        // In the last row performLoadData does not run, so load counts would not fit every row,
        // while the root checks rise in each. The first load made one check and the second adds
        // one or two, hence at least 2 here and exactly 2 or 3 below.
        ASSERT_TRUE(waitFor([&] { return m->rootChecks() >= 2 && !m->isLoading(); }));

        EXPECT_EQ(m->loadsBegun.load() - begun, c.performLoadDataCalled ? 1 : 0);
        EXPECT_EQ(m->rootPublications(), c.newTreePublished ? 2 : 1);
        EXPECT_EQ(m->setLoadedCount(), c.newTreePublished ? 2 : 1);
        if (c.newTreePublished) {
            EXPECT_EQ(m->rootMediaGroup(), m->lastMadeRoot());
            ASSERT_NE(m->rootMediaGroup()->sourcePluginIdentifier(), nullptr);
            EXPECT_EQ(*m->rootMediaGroup()->sourcePluginIdentifier(), "org.ovbrowse.test.loading");
        } else {
            EXPECT_EQ(m->rootMediaGroup(), first) << "the old tree stays";
        }
        EXPECT_EQ(m->rootChecks(), c.keptCurrentChecked ? 3 : 2);
        EXPECT_EQ(m->lastRootCheckKeptCurrent(), c.keptCurrentChecked);
        EXPECT_TRUE(m->canBatch());
        EXPECT_EQ(m->openBatches(), 0);
        release(m);
    }
}

TEST_F(LoadMachineryTest, ReloadAndAutomaticReloadRunAnOverrideOfLoadData) {
    auto counting = adopt(std::make_shared<CountingLoadManager>());
    EXPECT_TRUE(counting->reloadData());
    EXPECT_EQ(counting->loadDataCalls.load(), 1);
    ASSERT_TRUE(waitFor([&] { return counting->settledAfter(1); }));

    counting->setAutoReloadEnabled(true);
    // Taking and giving back the lock once creates it. Without it, _loadDataIfNeeded would mark
    // the content stale and start no load.
    counting->lockLoadData();
    counting->unlockLoadData();
    counting->_loadDataIfNeeded();
    EXPECT_EQ(counting->loadDataCalls.load(), 2);
    ASSERT_TRUE(waitFor([&] { return counting->settledAfter(2); }));
    EXPECT_EQ(counting->loadsBegun.load(), 2);

    // A queued request, started by the worker's end, does not pass through the override.
    counting->holdLoads = true;
    counting->setNeedsReload(true);
    ASSERT_TRUE(counting->loadData());
    ASSERT_TRUE(waitFor([&] { return counting->loadsBegun.load() == 3; }));
    counting->setNeedsReload(true);
    ASSERT_TRUE(counting->loadData());
    EXPECT_EQ(counting->loadDataCalls.load(), 4);
    counting->gate.open();
    // Four loads stand against four calls of the override: the reload, the automatic reload and
    // the two direct requests. The fourth load is the queued request, and its worker adds no fifth
    // call.
    ASSERT_TRUE(waitFor([&] { return counting->settledAfter(4); }));
    EXPECT_EQ(counting->loadDataCalls.load(), 4);
    // TearDown releases just the fixture's own manager, so this one has to be released here.
    release(counting);
}

TEST_F(LoadMachineryTest, BeforeTheLoadLockExistsUnloadAndAutomaticReloadStartNothing) {
    loadOnce(*manager);
    const OVMediaGroupPtr tree = manager->rootMediaGroup();
    ASSERT_FALSE(manager->didCreateLoadDataLock());

    manager->unloadData();
    EXPECT_EQ(manager->rootMediaGroup(), tree);
    EXPECT_FALSE(manager->needsReload());

    manager->setAutoReloadEnabled(true);
    // The load and the unload before left the content fresh, so the stale mark checked next comes
    // from this call.
    manager->_loadDataIfNeeded();
    EXPECT_TRUE(manager->needsReload()) << "the change is still marked";
    EXPECT_FALSE(manager->isLoading());
    EXPECT_EQ(manager->loadsBegun.load(), 1);
    EXPECT_EQ(manager->rootPublications(), 1);
    EXPECT_FALSE(manager->didCreateLoadDataLock());
}

TEST_F(LoadMachineryTest, AutomaticReloadWaitsForItsSwitchAndTheLoadLock) {
    manager->lockLoadData();
    manager->unlockLoadData();
    ASSERT_TRUE(manager->didCreateLoadDataLock());

    // With the mark cleared first, finding it set shows that the call itself marks the change even
    // while automatic reload is off.
    manager->setNeedsReload(false);
    manager->_loadDataIfNeeded();
    EXPECT_TRUE(manager->needsReload());
    EXPECT_FALSE(manager->isLoading()) << "automatic reload is off";

    manager->setAutoReloadEnabled(true);
    manager->_loadDataIfNeeded();
    ASSERT_TRUE(waitFor([&] { return manager->settledAfter(1); }));
    EXPECT_EQ(manager->loadsBegun.load(), 1);
}

TEST_F(LoadMachineryTest, UnloadEmptiesTheTreeOnceTheLoadLockExists) {
    loadOnce(*manager);
    manager->lockLoadData();
    manager->unlockLoadData();
    ASSERT_NE(manager->rootMediaGroup(), nullptr);

    manager->unloadData();
    // The first publication was the loaded tree and the second is the empty one. The result is
    // awaited because the unload need not be finished when the call returns; the cancel flag is
    // awaited separately below for the same reason.
    ASSERT_TRUE(waitFor([&] { return manager->rootPublications() == 2; }));
    EXPECT_EQ(manager->rootMediaGroup(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !manager->isCancelLoadData(); }));
    EXPECT_TRUE(manager->needsReload());
    EXPECT_EQ(manager->loadsBegun.load(), 1) << "an unload starts no load";
}

TEST_F(LoadMachineryTest, UnloadDropsAQueuedRequest) {
    // The lock has to exist before the unload, which otherwise does nothing and would leave the
    // request queued.
    manager->lockLoadData();
    manager->unlockLoadData();
    startHeldLoad(*manager);
    ASSERT_TRUE(manager->loadData());
    ASSERT_TRUE(manager->_isLoadDataQueued());

    manager->unloadData();
    // The drop must be seen before the gate opens. If the worker ended first, it could find the
    // request still queued and begin a second load. Unlike cancelLoadData, an unload leaves the
    // content marked stale.
    ASSERT_TRUE(waitFor([&] { return !manager->_isLoadDataQueued() && manager->needsReload(); }));
    manager->gate.open();
    ASSERT_TRUE(waitFor([&] { return manager->settledAfter(1); }));
    EXPECT_EQ(manager->loadsBegun.load(), 1) << "the dropped request starts no worker";
}

TEST_F(LoadMachineryTest, LoadLockIsTheManagersOwnAndMadeOnFirstDemand) {
    EXPECT_FALSE(manager->didCreateLoadDataLock());
    manager->unlockLoadData();  // nothing to give back yet
    EXPECT_FALSE(manager->didCreateLoadDataLock());
    manager->lockLoadData();
    EXPECT_TRUE(manager->didCreateLoadDataLock());
    std::mutex* lock = manager->loadDataLock(false);
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->try_lock()) << "lockLoadData holds it";
    manager->unlockLoadData();
    ASSERT_TRUE(lock->try_lock());
    // The successful try_lock made the test the owner, so it must give the mutex back before the
    // manager is destroyed.
    lock->unlock();
}

TEST_F(LoadMachineryTest, WorkerRunsAtTheManagersPriority) {
    // 19 is the highest nice value, so a worker could not be lowered any further from there.
    if (::getpriority(PRIO_PROCESS, 0) >= 19) GTEST_SKIP() << "the process already runs at the lowest priority";
    manager->setLoadThreadPriority(0.0);
    loadOnce(*manager);
    EXPECT_EQ(manager->priorityInLoad.load(), 0.0);
    // The low setting comes first, so a value carried over from the earlier worker would show up
    // in the second load.
    manager->setLoadThreadPriority(1.0);
    loadOnce(*manager);
    EXPECT_EQ(manager->priorityInLoad.load(), 1.0) << "each worker takes the setting afresh";
}

/// While it lives, no new thread can be made in the process: every thread's stack is
/// asked for more address space than any machine has.
class NoNewThreads {
public:
    NoNewThreads() {
        // The process's defaults are saved before anything changes, since the destructor has to
        // restore them for all later threads.
        pthread_getattr_default_np(&_saved);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        // The size is 2 to the power of 46 bytes, which is 64 TiB. A std::thread takes its stack
        // size from these defaults, so reserving its stack is expected to fail; threads that
        // already run are not affected.
        pthread_attr_setstacksize(&huge, std::size_t{1} << 46);
        _active = pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~NoNewThreads() {
        pthread_setattr_default_np(&_saved);
        pthread_attr_destroy(&_saved);
    }
    [[nodiscard]] bool active() const noexcept { return _active; }

private:
    pthread_attr_t _saved;
    bool _active = false;
};

TEST_F(LoadMachineryTest, AWorkerThatCannotStartLeavesTheContentStale) {
    {
        // The inner block limits the shortage: its end restores the default attributes, also when
        // a skip leaves the test early, so the later request can start a thread.
        NoNewThreads noThreads;
        if (!noThreads.active()) GTEST_SKIP() << "the default thread attributes cannot be changed here";
        bool started = true;
        try {
            // That the attributes were accepted does not prove that threads fail to start, so a
            // real one is tried. If it does start, it must be joined, because destroying a
            // joinable std::thread terminates the process.
            std::thread probe([] {});
            probe.join();
        } catch (const std::system_error&) {
            started = false;
        }
        if (started) GTEST_SKIP() << "threads with a huge stack still start here";
        EXPECT_FALSE(manager->loadData());
        EXPECT_FALSE(manager->isLoading());
        EXPECT_TRUE(manager->needsReload()) << "the change is still to be loaded";
    }
    // The content is not marked again here: the request succeeds because the failed start left the
    // stale mark in place.
    EXPECT_TRUE(manager->loadData()) << "the next request loads";
    ASSERT_TRUE(waitFor([&] { return manager->settledAfter(1); }));
    EXPECT_EQ(manager->loadsBegun.load(), 1);
    EXPECT_EQ(manager->rootMediaGroup(), manager->lastMadeRoot());
}

TEST_F(LoadMachineryTest, NoLoadPossibleAndNoTreeLeavesNoRoot) {
    manager->canLoad = false;
    // The request is accepted although nothing can be loaded; canLoad has its effect in the
    // worker, not in the answer of loadData.
    ASSERT_TRUE(manager->loadData());
    ASSERT_TRUE(waitFor([&] { return manager->rootChecks() >= 1 && !manager->isLoading(); }));
    EXPECT_EQ(manager->loadsBegun.load(), 0);
    EXPECT_EQ(manager->rootMediaGroup(), nullptr) << "no empty root is made";
    EXPECT_EQ(manager->rootPublications(), 0);
    // With a tree in place, the same kind of load makes two checks, as the "cannot load" row of
    // kLoadOutcomes shows.
    EXPECT_EQ(manager->rootChecks(), 1) << "the current tree is not kept when there is none";
    EXPECT_FALSE(manager->lastRootCheckKeptCurrent());
}

TEST_F(LoadMachineryTest, BaseManagerPublishesNothingAndHasNoIcons) {
    auto plain = adopt(std::make_shared<ovtest::CountingManager>());
    EXPECT_EQ(plain->performLoadData(), nullptr);
    EXPECT_EQ(plain->iconNamed("MBMelvanoAppIcon"), nullptr) << "no bundle, no image";
    ASSERT_TRUE(plain->loadData());
    ASSERT_TRUE(waitFor([&] { return plain->rootChecks() == 1 && !plain->isLoading(); }));
    EXPECT_EQ(plain->rootMediaGroup(), nullptr);
    EXPECT_EQ(plain->rootPublications(), 0);
    // These are the steps of release without the gate, since this test holds no load: unregister,
    // watch through a weak pointer, let go, then wait for the worker.
    OVPluginManager::sharedPluginManager().removePlugin(plain.get());
    std::weak_ptr<OVMediaManager> gone = plain;
    plain.reset();
    EXPECT_TRUE(ovtest::waitUntilGone(gone));
}

}  // namespace
