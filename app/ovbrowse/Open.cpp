//===- Open.cpp - ovbrowse open: the menu's open item, chosen ---*- C++ -*-===//
#include "app/ovbrowse/ContextMenus.h"

namespace ov::app::browse {

int runOpen(const Options& options) { return runContextMenuCommand(options, "contextMenuOpen"); }

}  // namespace ov::app::browse
