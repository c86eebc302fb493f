//===- ContextMenus.h - what ovbrowse menu, open and reveal share ---*- C++ -*-===//
//
// Loads the library, finds the group or track the command line names, asks the plug-in
// for its context menu and, for open and reveal, chooses an item and lets the plug-in's
// action run; every request the host is asked to make is printed on standard error.
//
// Owns: nothing beyond the host it makes. Threads: the main thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/ovbrowse/Commands.h"

namespace ov::app::browse {

using HostReport = std::function<void(const std::string& line)>;

/// Sends every request of the host's workspace and script runner, and the plug-in's
/// open-or-reveal notification, to report; with dryRun the host makes none of them.
/// Install once per process: the notification observer stays.
void installHostReporters(const HostReport& report, bool dryRun);

/// Runs menu, open or reveal; action is the item to choose (empty: print the menu).
int runContextMenuCommand(const Options& options, std::string_view action);

}  // namespace ov::app::browse
