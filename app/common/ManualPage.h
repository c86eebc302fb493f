//===- ManualPage.h - a tool's manual pages in roff, from its command table ---*- C++ -*-===//
//
// One page for the tool (TOOL.1: its commands, global options and the manual's
// sections) and one for each command (TOOL-COMMAND.1: its operands, options and
// examples), as git-like tools lay them out: `man TOOL-COMMAND` finds a command's page.
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>
#include <vector>

#include "app/common/CommandLine.h"
#include "app/common/ToolManual.h"

namespace ov::app {

struct ManualPageFile {
    std::string name;  // "ovbrowse-tree.1"
    std::string text;  // roff for the man macros
};

[[nodiscard]] std::vector<ManualPageFile> manualPages(const ToolTable& tool, const ToolManual& manual);

}  // namespace ov::app
