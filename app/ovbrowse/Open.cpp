//===- Open.cpp - ovbrowse open: the menu's open item, chosen ---*- C++ -*-===//
#include "app/ovbrowse/ContextMenus.h"

namespace ovbrowse {

int runOpen(const Options& options) { return runContextMenuCommand(options, "contextMenuOpen"); }

}  // namespace ovbrowse
