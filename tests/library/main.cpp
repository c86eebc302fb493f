//===- main.cpp - the library model's tests: main thread, private preferences, load machinery ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/OVMediaManagerInternal.h"
#include "host/OVMediaManager.h"
#include "platform/system/RunLoop.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();
    // Preferences in a fresh folder, so that no user's library is found.
    std::string folder = (std::filesystem::temp_directory_path() / "ovlibrary-prefs-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 1;
    ::setenv("OV_PREFERENCES_DIR", folder.c_str(), 1);
    OVMediaManager::installLoadMachinery(&OVMediaManagerInternalMachinery());
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return result;
}
