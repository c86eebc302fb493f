//===- GLibRunLoopSourceTest.cpp - the main run loop served by a GLib main loop ---*- C++ -*-===//
//
// The GLib main loop is the main thread's only driver here: nothing calls runUntil.
//===----------------------------------------------------------------------------===//
#include "host/glib/OVGLibRunLoopSource.h"

#include <stdlib.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestFolder.h"
#include "host/OVMediaManagerDescription.h"
#include "host/OVPluginHosting.h"
#include "platform/system/RunLoop.h"

namespace {

// Checks that work handed to the main run loop is performed when a GLib loop is what turns on the
// main thread. A test makes an OVGLibRunLoopSource, starts work that needs the main thread, then
// iterates the context or runs a GMainLoop until that work has ended. iterateUntil sleeps inside
// GLib between events, so whoever makes its condition true from elsewhere must also wake the
// context. Its patience of 60000 ms, one minute, turns a hang into a failed test.
constexpr guint kPatienceMs = 60000;

gboolean giveUp(gpointer data) {
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

// Iterates context until done() or the patience runs out; false on the latter.
template <typename Done>
bool iterateUntil(GMainContext* context, Done done) {
    bool timedOut = false;
    GSource* timeout = g_timeout_source_new(kPatienceMs);
    g_source_set_callback(timeout, giveUp, &timedOut, nullptr);
    // The timeout sits on the same context that is iterated, so a blocking iteration with nothing
    // else to do still wakes at the deadline.
    g_source_attach(timeout, context);
    while (!done() && !timedOut) g_main_context_iteration(context, TRUE);
    g_source_destroy(timeout);
    g_source_unref(timeout);
    // Asked once more rather than returning !timedOut, so a condition that came true together with
    // the timeout counts as success.
    return done();
}

TEST(GLibRunLoopSource, WorkersPerformAndWaitWhileGLibRunsTheMainThread) {
    GMainContext* context = g_main_context_new();
    {
        // The inner scope destroys the source before the context it was given loses its last
        // reference here.
        OVGLibRunLoopSource source(context);
        constexpr int workers = 4;
        constexpr int callsEach = 50;
        std::atomic<int> finished{0};
        int ran = 0;  // main thread only
        std::vector<std::thread> threads;
        for (int i = 0; i < workers; ++i)
            threads.emplace_back([&] {
                for (int call = 0; call < callsEach; ++call)
                    ov::platform::MainRunLoop::standard().performAndWait([&] {
                        EXPECT_TRUE(ov::platform::MainRunLoop::standard().isMainThread());
                        // A plain int will do: the blocks run on the main thread, which also reads
                        // the total, 4 * 50 = 200, after the joins.
                        ++ran;
                    });
                ++finished;
                // Without this wake-up the last worker could finish while the main thread sleeps
                // in the iteration, and the count would go unseen until the timeout.
                g_main_context_wakeup(context);
            });
        EXPECT_TRUE(iterateUntil(context, [&] { return finished.load() == workers; }));
        for (auto& t : threads) t.join();
        EXPECT_EQ(ran, workers * callsEach);
    }
    g_main_context_unref(context);
}

// The real plug-in's first load, with its movie-tree hand-off to the main thread, while
// only GLib's default context is iterated; the tree's arrival is seen through the
// manager's announcement.
TEST(GLibRunLoopSource, TheFirstLoadEndsUnderAGLibMainLoop) {
    const ov::platform::Expected<std::string> folder = OVPluginHosting::usePrivateLibrary(OVTEST_EXAMPLE_LIBRARY);
    ASSERT_TRUE(folder) << folder.message();
    OVGLibRunLoopSource source;
    ov::platform::Expected<OVMediaManagerPtr> loaded =
        OVPluginHosting::loadPlugin(OVMelvanoPluginIdentifier, OVTEST_REAL_PLUGINS_DIR);
    ASSERT_TRUE(loaded) << loaded.message();
    OVMediaManagerPtr manager = *loaded;
    std::atomic<bool> published{false};
    // Registered before beginHosting, so the announcement cannot come before there is someone to
    // hear it.
    const auto token = manager->addObserver([&](std::string_view key, ov::platform::ChangePhase phase) {
        if (key != OVRootMediaGroupKey || phase != ov::platform::ChangePhase::Did) return;
        published = true;
        g_main_context_wakeup(nullptr);
    });
    ASSERT_TRUE(manager->beginHosting());
    EXPECT_TRUE(iterateUntil(nullptr, [&] { return published.load() && manager->hasLoadEnded(); }));
    // The observer captures published by reference, so it has to go before this function returns.
    manager->removeObserver(token);
    OVPluginHosting::removePrivateFolder(*folder);
    ASSERT_TRUE(manager->rootMediaGroup());
    auto* description = manager->description();
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->moviePlaylists().size(), 1u);
}

// The simple path called from a GLib callback, as an application's start-up handler does.
TEST(GLibRunLoopSource, LoadAndWaitWorksInsideAGLibCallback) {
    const ov::platform::Expected<std::string> folder = OVPluginHosting::usePrivateLibrary(OVTEST_EXAMPLE_LIBRARY);
    ASSERT_TRUE(folder) << folder.message();
    OVGLibRunLoopSource source;
    GMainLoop* mainLoop = g_main_loop_new(nullptr, FALSE);
    // Carries the loop in and the result out through GLib's single data pointer. It may live on
    // the stack because g_main_loop_run returns only after the callback has quit the loop.
    struct Call {
        GMainLoop* loop;
        OVHostedPlugin hosted;
    } call{mainLoop, {}};
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* c = static_cast<Call*>(data);
            c->hosted = OVPluginHosting::loadPluginAndWaitForTree(OVMelvanoPluginIdentifier, std::chrono::seconds(60),
                                                                  std::string(OVTEST_REAL_PLUGINS_DIR));
            g_main_loop_quit(c->loop);
            return G_SOURCE_REMOVE;
        },
        &call);
    g_main_loop_run(mainLoop);
    g_main_loop_unref(mainLoop);
    OVPluginHosting::removePrivateFolder(*folder);
    EXPECT_TRUE(call.hosted.root) << call.hosted.error;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Declared in main so that the folder outlives the tests, which see it as their home through
    // the environment set below.
    TestFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home.path() + "/cache").c_str(), 1);
    ::unsetenv("OV_PREFERENCES_DIR");
    return RUN_ALL_TESTS();
}
