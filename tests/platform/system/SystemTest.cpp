//===- SystemTest.cpp - framework version and system log ---*- C++ -*-===//
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/desktop/ApplicationFramework.h"
#include "platform/system/SystemLog.h"

namespace ov::platform {
namespace {

// Checks two pieces of process-wide state, the framework version number and the log sink. Each is
// set, observed and then reset, so that later tests do not inherit the change.
TEST(ApplicationFramework, VersionAboveOneThousandAndSettable) {
    const double original = applicationFrameworkVersionNumber();
    EXPECT_EQ(original, 1001.0);
    setApplicationFrameworkVersionNumber(1000.9);
    EXPECT_EQ(applicationFrameworkVersionNumber(), 1000.9);
    setApplicationFrameworkVersionNumber(original);
}

TEST(SystemLog, SinkGetsLinesAsTheyStand) {
    std::vector<std::string> lines;
    setSystemLogSink([&](std::string_view line) { lines.emplace_back(line); });
    systemLog("deprecated: %s %n 100%");
    // Setting an empty sink detaches the lambda, which refers to a local vector. The next line
    // logged must therefore not show up in lines.
    setSystemLogSink({});
    systemLog("to syslog, with a format-like %s that must not be expanded");
    EXPECT_EQ(lines, (std::vector<std::string>{"deprecated: %s %n 100%"}));
}

}  // namespace
}  // namespace ov::platform
