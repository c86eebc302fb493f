//===- main.cpp - desktop services tests: private folders and a private session bus ---*- C++ -*-===//
//
// Before anything reads them: a private home, preferences and XDG folders (no installed
// application or file manager of the machine is seen), then a session bus of our own.
//===----------------------------------------------------------------------------===//
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "DesktopTestSetup.h"
#include "PrivateSessionBus.h"
#include "platform/services/Preferences.h"

desktoptest::Folders desktoptest::gFolders;

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string root = (std::filesystem::temp_directory_path() / "ovdesktop-XXXXXX").string();
    if (!::mkdtemp(root.data())) return 1;
    desktoptest::gFolders.root = root;
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"HOME", "home"},          {"OV_PREFERENCES_DIR", "prefs"}, {"XDG_DATA_HOME", "data"},
                   {"XDG_DATA_DIRS", "sys"},  {"XDG_CONFIG_HOME", "config"},   {"XDG_CONFIG_DIRS", "sysconfig"},
                   {"XDG_RUNTIME_DIR", "run"}};
    for (const auto& f : folders) {
        const std::string path = root + "/" + f.folder;
        std::filesystem::create_directories(path);
        ::setenv(f.variable, path.c_str(), 1);
    }
    std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
    ov::platform::PreferencesStore::standard().setApplicationDomain(std::string(desktoptest::kApplicationDomain));
    int result = 1;
    {
        desktoptest::PrivateSessionBus bus;
        if (bus.address().empty()) {
            std::fprintf(stderr, "cannot start dbus-daemon --session\n");
        } else {
            result = RUN_ALL_TESTS();
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return result;
}
