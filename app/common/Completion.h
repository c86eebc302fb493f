//===- Completion.h - shell completion for a tool, from its command table ---*- C++ -*-===//
//
// Scripts for bash, zsh and fish that complete the tool's commands, each command's
// options, the values of options whose values are fixed ("xml|binary|json") and, by the
// names the table gives values and operands, files (PATH, FILE, OUT) and groups (GROUP,
// listed by the manual's listGroups script). Lower-case words of a command's operands
// ("show | set PATH") are completed as they are.
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>

#include "app/common/CommandLine.h"
#include "app/common/ToolManual.h"

namespace ov::app {

/// For share/bash-completion/completions/TOOL.
[[nodiscard]] std::string bashCompletion(const ToolTable& tool, const ToolManual& manual);
/// For share/zsh/vendor-completions/_TOOL.
[[nodiscard]] std::string zshCompletion(const ToolTable& tool, const ToolManual& manual);
/// For share/fish/vendor_completions.d/TOOL.fish.
[[nodiscard]] std::string fishCompletion(const ToolTable& tool, const ToolManual& manual);

}  // namespace ov::app
