//===- Reveal.cpp - ovbrowse reveal: the menu's item that shows a track's file ---*- C++ -*-===//
#include "app/ovbrowse/ContextMenus.h"

namespace ovbrowse {

int runReveal(const Options& options) { return runContextMenuCommand(options, "contextMenuReveal"); }

}  // namespace ovbrowse
