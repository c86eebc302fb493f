//===- PlatformTestSupport.h - temporary folders and settings for tests ---*- C++ -*-===//
//
// Owns: a TempFolder owns its folder and removes it; a ScopedEnv restores the variable.
// Threads: the test thread only.
//===----------------------------------------------------------------------------===//
#pragma once

#include "TestFiles.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace ov::platform::test {

/// A temp folder (see tests/support/TestFiles.h) that fails the test when it cannot be made.
class TempFolder : public ovtest::TempFolder {
public:
    TempFolder() : ovtest::TempFolder("ovplatform") { EXPECT_FALSE(path().empty()); }
};

/// Sets (or with none, unsets) an environment variable and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (_old) ::setenv(_name, _old->c_str(), 1);
        else ::unsetenv(_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* _name;
    std::optional<std::string> _old;
};

inline std::string xmlPlist(std::string_view body) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
)") + std::string(body) +
           "\n</plist>\n";
}

}  // namespace ov::platform::test
