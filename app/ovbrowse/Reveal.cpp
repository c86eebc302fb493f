//===- Reveal.cpp - ovbrowse reveal: the menu's item that shows a track's file ---*- C++ -*-===//
#include "app/ovbrowse/ContextMenus.h"

namespace ov::app::browse {

int runReveal(const Options& options) { return runContextMenuCommand(options, "contextMenuReveal"); }

}  // namespace ov::app::browse
