//===- Commands.h - the subcommands of ovbrowse and their options ---*- C++ -*-===//
//
// Each subcommand is a function from its parsed options to the program's exit code:
// 0 success, 1 the command ran and failed, 2 a usage error.
//
// Owns: nothing. Threads: the main thread only (the commands drive the main run loop).
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/common/CommandLine.h"
#include "app/ovbrowse/host/CommandFailure.h"
#include "app/ovbrowse/host/TreeOutput.h"

namespace ov::app::browse {

using ov::app::kExitFailure;
using ov::app::kExitSuccess;
using ov::app::kExitUsage;

struct Options {
    std::string command;                 // a command of tool()
    std::optional<std::string> library;  // --library PATH
    bool json = false;
    bool objects = false;
    bool kinds = false;             // --kinds: the outline names kinds by type identifier
    int depth = -1;                 // --depth N; -1 shows every level
    std::vector<std::string> maps;  // --map FROM=TO, in the order given
    // menu, open, reveal
    std::optional<std::string> group;  // GROUP
    std::optional<std::string> track;  // --track ID
    std::optional<std::string> in;     // --in GROUP
    bool dryRun = false;
    std::vector<std::string> operands;
    /// The whole parsed line, for the commands with options of their own (search, copy, paste).
    ov::app::CommandLine line;
    // artwork TRACK [-o FILE] [--size N]: TRACK goes in track
    std::optional<std::string> output;
    std::optional<int> size;

    [[nodiscard]] OutlineOptions outline() const {
        return {.depth = depth, .withObjects = objects, .typeIdentifiers = kinds};
    }
};

/// The command-line table of ovbrowse.
[[nodiscard]] const ov::app::ToolTable& tool();
/// The options of a parsed command line; none with the one-line *error when a value is
/// not one the command can use.
[[nodiscard]] std::optional<Options> optionsFrom(const ov::app::CommandLine& line, std::string* error);

/// The document of tree --json for a view without a tree (root null), with "error"
/// saying why, on one line, to standard output (tree and paste write it).
void writeFailedTreeDocument(const TreeView& view, const CommandFailure& failure);

int runInfo(const Options& options);
int runTree(const Options& options);
int runWatch(const Options& options);
int runLibrary(const Options& options);
int runMenu(const Options& options);
int runOpen(const Options& options);
int runReveal(const Options& options);
int runSearch(const Options& options);
int runCopy(const Options& options);
int runPaste(const Options& options);
int runArtwork(const Options& options);
int runServe(const Options& options);

}  // namespace ov::app::browse
