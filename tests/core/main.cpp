//===- main.cpp - the core tests' process: a fresh preferences folder, the machinery ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CoreTestSupport.h"
#include "TestFiles.h"
#include "core/OVMediaManagerInternal.h"
#include "platform/system/RunLoop.h"

int main(int argc, char** argv) {
    // A fresh home and preferences folder, before anything reads the user's.
    const ovtest::PrivateHome home;
    std::string folder = (std::filesystem::temp_directory_path() / "ovtest-core-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 2;
    ::setenv("OV_PREFERENCES_DIR", folder.c_str(), 1);

    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();
    OVMediaManager::installLoadMachinery(&coretest::machinery());
    coretest::installRecordingWatcher();
    coretest::store().setApplicationDomain(std::string(coretest::kApplicationDomain));

    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
