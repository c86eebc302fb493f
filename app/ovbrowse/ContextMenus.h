//===- ContextMenus.h - what ovbrowse menu, open and reveal share ---*- C++ -*-===//
//
// Loads the library, finds the group or track the command line names, asks the plug-in
// for its context menu and, for open and reveal, chooses an item and lets the plug-in's
// action run; every request the host is asked to make is printed on standard error.
//
// Owns: nothing beyond the host it makes. Threads: the main thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/ovbrowse/Commands.h"

namespace ovbrowse {

/// Runs menu, open or reveal; action is the item to choose (empty: print the menu).
int runContextMenuCommand(const Options& options, std::string_view action);

}  // namespace ovbrowse
