//===- TestEnvironment.cpp - the test programs' one process set-up ---*- C++ -*-===//
#include "TestEnvironment.h"

#include <cstdlib>
#include <filesystem>

#include "platform/services/Preferences.h"
#include "platform/system/RunLoop.h"

namespace ovtest {

void TestEnvironment::SetUp() {
    _root = std::make_unique<TempFolder>(_options.name);
    ASSERT_FALSE(_root->path().empty()) << "cannot make a temp folder";
    // Neither the process nor a child it starts (a thumbnailer, gio, a bus) writes into the
    // home of whoever runs the tests.
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(preferences());
    ::setenv("HOME", home().c_str(), 1);
    ::setenv("OV_PREFERENCES_DIR", preferences().c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) ::unsetenv(name);
    if (_options.desktopFolders) {
        // No installed application or file manager of the machine is seen.
        const struct {
            const char* variable;
            const char* folder;
        } folders[] = {{"XDG_DATA_HOME", "data"},     {"XDG_DATA_DIRS", "sys"},         {"XDG_CONFIG_HOME", "config"},
                       {"XDG_CONFIG_DIRS", "sysconfig"}, {"XDG_RUNTIME_DIR", "run"}};
        for (const auto& f : folders) {
            const std::string path = root() + "/" + f.folder;
            std::filesystem::create_directories(path);
            ::setenv(f.variable, path.c_str(), 1);
        }
        std::filesystem::permissions(root() + "/run", std::filesystem::perms::owner_all);
    }
    if (_options.mainThread) ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();
    if (!_options.preferencesDomain.empty())
        ov::platform::PreferencesStore::standard().setApplicationDomain(std::string(_options.preferencesDomain));
    if (_options.setUp) _options.setUp(*this);
}

void TestEnvironment::TearDown() {
    if (_options.tearDown) _options.tearDown();
    _root.reset();
}

}  // namespace ovtest
