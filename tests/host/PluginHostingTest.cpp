//===- PluginHostingTest.cpp - a host's simple path, and a poll loop as its main loop ---*- C++ -*-===//
//
// The real plug-in on the example library, in a process of its own (the plug-in installs
// the one load machinery of the process) with a temporary home.
//===----------------------------------------------------------------------------===//
#include "host/OVPluginHosting.h"

#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TestFolder.h"
#include "host/OVMediaManagerDescription.h"
#include "platform/system/RunLoop.h"

namespace {

using namespace std::chrono_literals;

constexpr auto patience = 60s;

// The real bundle, from the build's plug-ins folder.
OVMediaManagerPtr loadRealPlugin() {
    ov::platform::Expected<OVMediaManagerPtr> loaded =
        OVPluginHosting::loadPlugin(OVMelvanoPluginIdentifier, OVTEST_REAL_PLUGINS_DIR);
    return loaded ? *loaded : nullptr;
}

// Each test may run in a process of its own or after the others: the manager, once
// registered, stays with its tree.
TEST(PluginHosting, APollLoopServesTheFirstLoadAndItsMovieHandOff) {
    const ov::platform::Expected<std::string> folder = OVPluginHosting::usePrivateLibrary(OVTEST_EXAMPLE_LIBRARY);
    ASSERT_TRUE(folder) << folder.message();
    OVMediaManagerPtr manager = loadRealPlugin();
    ASSERT_TRUE(manager);
    ASSERT_TRUE(manager->beginHosting());
    auto& loop = ov::platform::MainRunLoop::standard();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!(manager->hasLoadEnded() && manager->rootMediaGroup()) && std::chrono::steady_clock::now() < deadline) {
        pollfd watched{.fd = loop.pollDescriptor(), .events = POLLIN, .revents = 0};
        if (::poll(&watched, 1, 1000) == 1) loop.runPending();
    }
    OVPluginHosting::removePrivateFolder(*folder);
    ASSERT_TRUE(manager->rootMediaGroup());
    EXPECT_FALSE(manager->rootMediaGroup()->childGroups().empty());
    auto* description = manager->description();
    ASSERT_NE(description, nullptr);
    // The loaded manager answers through every optional interface.
    EXPECT_NE(manager->exchange(), nullptr);
    EXPECT_NE(manager->contextMenus(), nullptr);
    EXPECT_NE(manager->artwork(), nullptr);
    // Published through performAndWait from the load worker.
    EXPECT_EQ(description->moviePlaylists().size(), 1u);
}

TEST(PluginHosting, LoadAndWaitGivesTheManagerAndItsTree) {
    const ov::platform::Expected<std::string> folder = OVPluginHosting::usePrivateLibrary(OVTEST_EXAMPLE_LIBRARY);
    ASSERT_TRUE(folder) << folder.message();
    // The plug-ins folder from the environment, as a host's user may set it.
    OVHostedPlugin hosted = OVPluginHosting::loadPluginAndWaitForTree(OVMelvanoPluginIdentifier, patience);
    ASSERT_TRUE(hosted.manager) << hosted.error;
    ASSERT_TRUE(hosted.root) << hosted.error;
    EXPECT_TRUE(hosted.error.empty());
    EXPECT_TRUE(hosted.manager->didCreateLoadDataLock());
    OVPluginHosting::removePrivateFolder(*folder);
}

TEST(PluginHosting, FailuresAreTold) {
    struct Case {
        std::string identifier;
        std::optional<std::string> folder;
        bool fromWorker;
        std::string message;
    };
    const Case cases[] = {
        {"org.example.none", std::string("/nonexistent/PlugIns"), false, "cannot load the plug-in from /nonexistent/PlugIns"},
        {"org.example.none", std::string(OVTEST_REAL_PLUGINS_DIR), false, "no plug-in with the identifier org.example.none"},
        {std::string(OVMelvanoPluginIdentifier), std::nullopt, true, "must be loaded on the main thread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        OVHostedPlugin hosted;
        auto call = [&] { hosted = OVPluginHosting::loadPluginAndWaitForTree(c.identifier, 1s, c.folder); };
        if (c.fromWorker)
            std::thread(call).join();
        else
            call();
        EXPECT_FALSE(hosted.root);
        EXPECT_NE(hosted.error.find(c.message), std::string::npos) << hosted.error;
    }
}

TEST(PluginHosting, APrivateLibraryNeedsAPath) {
    const ov::platform::Expected<std::string> folder = OVPluginHosting::usePrivateLibrary("");
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.message().rfind("cannot make '' an absolute path", 0), 0u) << folder.message();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    TestFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home.path() + "/cache").c_str(), 1);
    ::unsetenv("OV_PREFERENCES_DIR");
    ::setenv("OV_PLUGINS_DIR", OVTEST_REAL_PLUGINS_DIR, 1);
    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();
    return RUN_ALL_TESTS();
}
