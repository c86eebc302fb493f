//===- ToolManual.h - what a tool's manual says beyond its command table ---*- C++ -*-===//
//
// The manual pages and the shell completions are written from the tool's ToolTable (its
// commands, options and help texts) and from this: the parts of a manual that help does
// not show. A command or option added to the table appears in both without an entry
// here; an entry here only adds examples or sections.
//
// Text is plain: paragraphs parted by a blank line, lines that begin with four spaces
// kept as they are (examples, command lines).
//
// Owns: nothing; each tool's manual is a constant table. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/common/CommandLine.h"

namespace ov::app {

/// A term and what it means: a file, a variable, an exit status.
struct ManualItem {
    std::string_view term;
    std::string_view text;
};

/// A section of the tool's page after its commands and options ("ENVIRONMENT").
struct ManualSection {
    std::string_view heading;
    std::string_view text;  // before the items; may be empty
    std::vector<ManualItem> items;
};

struct CommandExamples {
    std::string_view command;  // a command of the table
    std::string_view text;
};

struct ToolManual {
    std::string_view description;  // the tool page's description, after the summary
    std::vector<ManualSection> sections;
    std::vector<CommandExamples> examples;
    /// Completes GROUP: a POSIX shell script run as `sh -c SCRIPT sh TOOL [--library PATH]`
    /// that prints one name a line; empty when the tool has no groups.
    std::string_view listGroups;
};

/// TEXT as one line: each line end, and the indent after it, one space (the help's
/// option texts wrap by hand).
[[nodiscard]] std::string oneLine(std::string_view text);

/// The tool a documentation generator is linked with: its table and its manual.
[[nodiscard]] const ToolTable& documentedTool();
[[nodiscard]] const ToolManual& documentedManual();

}  // namespace ov::app
