//===- HostReporters.h - the host's requests told instead of, or as well as, made ---*- C++ -*-===//
//
// Owns: nothing (the shared workspace, script runner and observer it installs are the
// process's). Threads: the main thread, before the plug-in is loaded.
//===----------------------------------------------------------------------------===//
#pragma once

#include <functional>
#include <string>

namespace ov::app::browse {

using HostReport = std::function<void(const std::string& line)>;

/// Sends every request of the host's workspace and script runner, and the plug-in's
/// open-or-reveal notification, to report; with dryRun the host makes none of them.
/// Install once per process: the notification observer stays.
void installHostReporters(const HostReport& report, bool dryRun);

}  // namespace ov::app::browse
