//===- Menu.cpp - ovbrowse menu: the context menu of a group or a track ---*- C++ -*-===//
#include "app/ovbrowse/ContextMenus.h"

namespace ov::app::browse {

int runMenu(const Options& options) { return runContextMenuCommand(options, ""); }

}  // namespace ov::app::browse
