//===- DesktopTestEnvironment.cpp - desktop services tests: private folders and a private session bus ---*- C++ -*-===//
//
// The desktop's folders of its own (no installed application or file manager of the
// machine is seen), then a session bus of our own.
//===----------------------------------------------------------------------------===//
#include <optional>

#include "DesktopTestSetup.h"
#include "PrivateSessionBus.h"
#include "TestEnvironment.h"

desktoptest::Folders desktoptest::gFolders;

namespace {
std::optional<desktoptest::PrivateSessionBus> gBus;
}  // namespace

ovtest::TestEnvironmentOptions ovtest::testEnvironmentOptions() {
    return {.name = "ovdesktop",
            .desktopFolders = true,
            .preferencesDomain = desktoptest::kApplicationDomain,
            .setUp =
                [](const TestEnvironment& environment) {
                    desktoptest::gFolders.root = environment.root();
                    gBus.emplace();
                    if (gBus->address().empty()) GTEST_FAIL() << "cannot start dbus-daemon --session";
                },
            .tearDown = [] { gBus.reset(); }};
}
