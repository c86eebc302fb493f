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
#include "platform/system/Expected.h"

namespace ov::app::browse {

using ov::app::kExitFailure;
using ov::app::kExitSuccess;
using ov::app::kExitUsage;

/// What every command is given: the options they all take, and the whole parsed line for
/// the options a command reads itself (search, copy, paste, library, serve).
struct CommandOptions {
    std::string command;                 // a command of tool()
    std::optional<std::string> library;  // --library PATH
    bool json = false;
    std::vector<std::string> maps;  // --map FROM=TO, in the order given
    ov::app::CommandLine line;
};

/// tree and watch: the outline's shape.
struct OutlineCommandOptions : CommandOptions {
    bool objects = false;
    bool kinds = false;  // --kinds: the outline names kinds by type identifier
    int depth = -1;      // --depth N; -1 shows every level

    [[nodiscard]] OutlineOptions outline() const {
        return {.depth = depth, .withObjects = objects, .typeIdentifiers = kinds};
    }
};

/// menu, open and reveal: GROUP, or --track ID [--in GROUP].
struct MenuCommandOptions : CommandOptions {
    std::optional<std::string> group;
    std::optional<std::string> track;
    std::optional<std::string> in;
    bool dryRun = false;
};

/// artwork TRACK [-o FILE] [--size N].
struct ArtworkOptions : CommandOptions {
    std::string track;
    std::optional<std::string> output;
    std::optional<int> size;
};

/// The command-line table of ovbrowse.
[[nodiscard]] const ov::app::ToolTable& tool();
/// The options of a parsed command line; the one-line usage error when a value is not one
/// the command can use. The command's own options are read from what the first gives.
ov::platform::Expected<CommandOptions> optionsFrom(const ov::app::CommandLine& line);
ov::platform::Expected<OutlineCommandOptions> outlineOptionsFrom(const CommandOptions& common);
ov::platform::Expected<MenuCommandOptions> menuOptionsFrom(const CommandOptions& common);
ov::platform::Expected<ArtworkOptions> artworkOptionsFrom(const CommandOptions& common);

/// The document of tree --json for a view without a tree (root null), with "error"
/// saying why, on one line, to standard output (tree and paste write it).
void writeFailedTreeDocument(const TreeView& view, const CommandFailure& failure);

int runInfo(const CommandOptions& options);
int runTree(const OutlineCommandOptions& options);
int runWatch(const OutlineCommandOptions& options);
int runLibrary(const CommandOptions& options);
int runMenu(const MenuCommandOptions& options);
int runOpen(const MenuCommandOptions& options);
int runReveal(const MenuCommandOptions& options);
int runSearch(const CommandOptions& options);
int runCopy(const CommandOptions& options);
int runPaste(const CommandOptions& options);
int runArtwork(const ArtworkOptions& options);
int runList(const CommandOptions& options);
int runShow(const CommandOptions& options);
int runExport(const CommandOptions& options);

/// --fields a,b,c of ls, show and search: none when not given; the usage message when a
/// name is none of a record's (extraAllowed may admit more).
ov::platform::Expected<std::optional<std::vector<std::string>>> fieldsFrom(const CommandOptions& options,
                                                                           bool (*extraAllowed)(std::string_view));
int runServe(const CommandOptions& options);

}  // namespace ov::app::browse
