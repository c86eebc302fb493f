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

namespace ovbrowse {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Options {
    std::string command;                 // "info", "tree", "watch", "menu", "open", "reveal", "artwork"
    std::optional<std::string> library;  // --library PATH
    bool json = false;
    bool objects = false;
    int depth = -1;  // --depth N; -1 shows every level
    bool help = false;
    std::vector<std::string> maps;  // --map FROM=TO, in the order given
    // menu, open, reveal
    std::optional<std::string> group;  // GROUP
    std::optional<std::string> track;  // --track ID
    std::optional<std::string> in;     // --in GROUP
    bool dryRun = false;
    /// search, copy and paste read their own arguments: everything after the command.
    std::vector<std::string> arguments;
    // artwork TRACK [-o FILE] [--size N]: TRACK goes in track
    std::optional<std::string> output;
    std::optional<int> size;
};

/// The parsed command line, or a usage error (message without the program's name).
struct ParsedCommandLine {
    Options options;
    std::string command;  // for error messages; "" when no command could be told
    std::optional<std::string> usageError;
    bool generalHelp = false;  // "ovbrowse --help" or "ovbrowse help"
};

[[nodiscard]] ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);
[[nodiscard]] std::string generalHelp();
[[nodiscard]] std::string commandHelp(const std::string& command);

int runInfo(const Options& options);
int runTree(const Options& options);
int runWatch(const Options& options);
int runMenu(const Options& options);
int runOpen(const Options& options);
int runReveal(const Options& options);

// search, copy and paste: each parses Options::arguments itself.
[[nodiscard]] bool readsOwnArguments(const std::string& command);
[[nodiscard]] std::string ownArgumentsHelp(const std::string& command);
int runSearch(const Options& options);
int runCopy(const Options& options);
int runPaste(const Options& options);
int runArtwork(const Options& options);
[[nodiscard]] std::string serveHelp();
int runServe(const Options& options);

}  // namespace ovbrowse
