//===- TestEnvironment.h - the test programs' one process set-up ---*- C++ -*-===//
//
// Every C++ test program runs its tests under a folder of its own: a private home, the
// preferences beside it and, for the desktop's tests, every XDG folder, all in place
// before a test reads them and removed after the last. What differs between programs is
// their options (testEnvironmentOptions, which each program defines).
//
// Owns: the temp folder. Threads: set up and torn down on the test thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "TestFiles.h"

namespace ovtest {

class TestEnvironment;

struct TestEnvironmentOptions {
    std::string_view name = "ovtest";  // the temp folder's prefix
    bool mainThread = false;           // the test thread drives the main run loop
    bool desktopFolders = false;       // the XDG data, config and runtime folders, empty, of its own
    std::string_view preferencesDomain = {};  // the standard preferences store's domain; empty leaves it
    // What else the program needs once its folders are in place, and before they go.
    std::function<void(const TestEnvironment&)> setUp = {};
    std::function<void()> tearDown = {};
};

/// Each test program's options; the shared main reads them.
TestEnvironmentOptions testEnvironmentOptions();

class TestEnvironment : public testing::Environment {
public:
    explicit TestEnvironment(TestEnvironmentOptions options) : _options(std::move(options)) {}

    void SetUp() override;
    void TearDown() override;

    /// The temp folder; home/ is inside it, and the preferences inside home/.
    [[nodiscard]] const std::string& root() const { return _root->path(); }
    [[nodiscard]] std::string home() const { return root() + "/home"; }
    [[nodiscard]] std::string preferences() const { return home() + "/prefs"; }

private:
    TestEnvironmentOptions _options;
    std::unique_ptr<TempFolder> _root;
};

}  // namespace ovtest
