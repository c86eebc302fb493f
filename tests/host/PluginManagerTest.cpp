//===- PluginManagerTest.cpp - the plug-in registry ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "host/OVPluginManager.h"

namespace {

// Runs the plug-in registry against prepared bundles in the build's test folder, one that loads
// and several that each fail at a different step. Loading returns either a manager, which is then
// registered, or an error text saying what went wrong. Most tests create their own
// OVPluginManager, so registrations do not carry over; the last one changes the process
// environment and has to put it back.
const std::string kPlugIns = OVTEST_PLUGINS_DIR;

TEST(OVPluginManager, LoadsABundleAndMakesItsPrincipalObject) {
    OVPluginManager registry;
    ov::platform::Expected<OVMediaManagerPtr> loaded = registry.loadPlugin(kPlugIns + "/Good.ovplugin");
    ASSERT_TRUE(loaded) << loaded.message();
    OVMediaManagerPtr manager = *loaded;
    EXPECT_FALSE(manager->canLoadData());  // the plug-in's own class answers
    // The object is made inside the loaded library, so this cast works only while the host and the
    // plug-in share the type information of that class.
    EXPECT_NE(dynamic_cast<OVMediaManagerPlugin_MustImplement*>(manager.get()), nullptr);
    ASSERT_TRUE(manager->pluginIdentifier());
    EXPECT_EQ(*manager->pluginIdentifier(), "org.ovbrowse.test.Good");
    ASSERT_TRUE(manager->pluginBundle());
    EXPECT_EQ(manager->pluginBundle()->bundlePath(), kPlugIns + "/Good.ovplugin");
    // Loading registers the manager and enables it in one go; no addPlugin call is needed.
    EXPECT_EQ(registry.enabledPlugins(), std::vector<OVMediaManagerPtr>{manager});
    EXPECT_TRUE(registry.isEnabled(manager.get()));
}

TEST(OVPluginManager, BrokenBundlesGiveNoneAndAReason) {
    struct Case {
        const char* bundle;
        const char* reasonStart;
    };
    // Each bundle gets one step further or fails elsewhere: no folder, no description, no library,
    // no factory, a factory that returns nothing. The texts are only the beginnings of the
    // messages.
    const Case cases[] = {
        {"NoInfo.ovplugin", "no Info.plist"},
        {"NoFactory.ovplugin", "no factory OVNoSuchFactory"},
        {"MissingSo.ovplugin", "cannot load Missing.so"},
        {"MakesNothing.ovplugin", "factory OVTestPluginCreateNothing made no object"},
        {"Absent.ovplugin", "not a folder"},
    };
    OVPluginManager registry;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        const ov::platform::Expected<OVMediaManagerPtr> loaded = registry.loadPlugin(kPlugIns + "/" + c.bundle);
        ASSERT_FALSE(loaded);
        const std::string error = loaded.message();
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(error.rfind(c.reasonStart, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        // A failed attempt must leave nothing behind that would make the next one succeed or be
        // reported as already loaded.
        EXPECT_FALSE(registry.loadPlugin(kPlugIns + "/" + c.bundle));  // a second try fails alike
    }
    EXPECT_TRUE(registry.enabledPlugins().empty());
}

TEST(OVPluginManager, LoadsAFolderInNameOrderAndNamesWhatFailed) {
    OVPluginManager registry;
    const auto results = registry.loadPluginsInFolder(kPlugIns);
    // There are two levels of result: the outer one fails only if the folder cannot be read, the
    // inner ones tell about each bundle.
    ASSERT_TRUE(results) << results.message();
    // NotABundle has no .ovplugin suffix and is not tried.
    const std::vector<std::string> bundles = {"Good", "MakesNothing", "MissingSo", "NoFactory", "NoInfo"};
    // Failures keep their place in the list, so one broken bundle neither stops the others nor
    // shifts their positions.
    ASSERT_EQ(results->size(), bundles.size());
    for (std::size_t i = 0; i < bundles.size(); ++i) {
        const ov::platform::Expected<OVMediaManagerPtr>& result = (*results)[i];
        if (bundles[i] == "Good") {
            ASSERT_TRUE(result) << result.message();
            EXPECT_EQ(*(*result)->pluginIdentifier(), "org.ovbrowse.test.Good");
        } else {
            ASSERT_FALSE(result);
            // The bundle's path comes before the reason here, because the caller passed only the
            // folder and could not tell which bundle is meant.
            EXPECT_EQ(result.message().rfind(kPlugIns + "/" + bundles[i] + ".ovplugin: ", 0), 0u) << result.message();
        }
    }
    EXPECT_EQ(registry.enabledPlugins().size(), 1u);

    const auto none = registry.loadPluginsInFolder(kPlugIns + "/nowhere");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().code, ov::platform::ErrorCode::NotFound);
    EXPECT_EQ(none.message().rfind(kPlugIns + "/nowhere: ", 0), 0u) << none.message();
}

TEST(OVPluginManager, EnabledPluginsFollowRegistrationAndSetEnabled) {
    OVPluginManager registry;
    auto a = std::make_shared<OVMediaManager>(), b = std::make_shared<OVMediaManager>(),
         c = std::make_shared<OVMediaManager>();
    registry.addPlugin(a);
    registry.addPlugin(b);
    registry.addPlugin(c);
    registry.addPlugin(b);  // already there
    registry.addPlugin(nullptr);
    EXPECT_EQ(registry.enabledPlugins(), (std::vector<OVMediaManagerPtr>{a, b, c}));

    // Disabling hides b but keeps its place: once enabled again it stands between a and c, not at
    // the end.
    registry.setEnabled(b.get(), false);
    EXPECT_FALSE(registry.isEnabled(b.get()));
    EXPECT_EQ(registry.enabledPlugins(), (std::vector<OVMediaManagerPtr>{a, c}));
    registry.setEnabled(b.get(), true);
    EXPECT_EQ(registry.enabledPlugins(), (std::vector<OVMediaManagerPtr>{a, b, c}));

    registry.removePlugin(a.get());
    // A removed manager is unknown to the registry and therefore counts as not enabled.
    EXPECT_FALSE(registry.isEnabled(a.get()));
    EXPECT_EQ(registry.enabledPlugins(), (std::vector<OVMediaManagerPtr>{b, c}));

    OVMediaManager stranger;
    registry.setEnabled(&stranger, true);  // unknown: ignored
    EXPECT_FALSE(registry.isEnabled(&stranger));
    EXPECT_EQ(&OVPluginManager::sharedPluginManager(), &OVPluginManager::sharedPluginManager());
}

TEST(OVPluginManager, DefaultPluginsFolder) {
    const char* saved = std::getenv("OV_PLUGINS_DIR");
    // Copied at once, because the pointer from getenv may become invalid when the variable is
    // changed below.
    const std::string savedText = saved ? saved : "";
    ::setenv("OV_PLUGINS_DIR", "/opt/plugins", 1);
    EXPECT_EQ(OVPluginManager::defaultPluginsFolder(), "/opt/plugins");
    ::unsetenv("OV_PLUGINS_DIR");
    // Without the variable the folder lies beside the one that holds the program:
    // /opt/app/bin/tests gives /opt/app/PlugIns. The link is resolved by the kernel, so the
    // working directory does not matter.
    const auto program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(OVPluginManager::defaultPluginsFolder(), (program.parent_path().parent_path() / "PlugIns").string());
    // Restored for tests that run later in the same process; if it was not set before, the
    // unsetenv above already left it that way.
    if (saved) ::setenv("OV_PLUGINS_DIR", savedText.c_str(), 1);
}

}  // namespace
