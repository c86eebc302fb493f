//===- CommandLine.h - the command line of both tools, parsed by getopt_long ---*- C++ -*-===//
//
// A tool is a table: global options (taken before the command, as git takes them, and
// after it too), and commands, each with its options and how many operands it takes.
// The parse follows GNU: "--name VALUE", "--name=VALUE", "-x VALUE", unique prefixes of
// long names, options and operands in any order after the command, "--" ends the
// options. "--help"/"-h" and "--version" belong to every command; "TOOL help COMMAND"
// is "TOOL COMMAND --help". A command takes the global options its own list names
// (given before the command or after it); its help lists those and no others. An option
// the command does not take, a missing or extra operand, and an unknown command (with
// the nearest one suggested) are usage errors, each one line, naming the command only
// when one was typed.
//
// Owns: nothing; tables are the tools' constant tables. Threads: main thread only
// (getopt_long keeps global state).
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov::app {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct OptionEntry {
    std::string_view name;   // the long name, without "--"
    char shortName = 0;      // 0 for none
    std::string_view value;  // the value's name in help ("PATH"), or its fixed values ("xml|json"); empty for a flag
    std::string_view help;
};

inline constexpr std::size_t kAnyNumber = std::numeric_limits<std::size_t>::max();

struct CommandEntry {
    std::string_view name;
    std::string_view summary;   // one line in the tool's help
    std::string_view operands;  // as usage shows them ("FILE..."); empty for none
    std::size_t minOperands = 0;
    std::size_t maxOperands = 0;
    std::vector<OptionEntry> options;  // with the global options the command takes
    std::string_view description;  // the paragraph of the command's help
};

struct ToolTable {
    std::string_view name;
    std::string_view version;
    std::string_view summary;
    std::vector<OptionEntry> globalOptions;
    std::vector<CommandEntry> commands;
    std::string_view defaultCommand;  // run when none is named; empty: a command is required
    std::string_view footer;          // the end of the tool's help (exit status and so on)
};

struct CommandLine {
    enum class Outcome { Run, Help, Version, UsageError };
    Outcome outcome = Outcome::Run;
    std::string command;                                      // for Help: the command whose help, or "" for the tool's
    bool commandTyped = false;                                // false: the default command, not named
    std::map<std::string, std::string, std::less<>> options;  // given options (the last of each); a flag maps to ""
    std::vector<std::pair<std::string, std::string>> given;   // every option given, in order
    std::vector<std::string> operands;
    std::string error;  // the whole line for UsageError, without its line end

    /// Who a message about this line comes from: "TOOL COMMAND", or "TOOL" when no
    /// command was typed.
    [[nodiscard]] std::string speaker(std::string_view tool) const {
        return commandTyped ? std::string(tool) + " " + command : std::string(tool);
    }
    [[nodiscard]] bool has(std::string_view name) const { return options.find(name) != options.end(); }
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const {
        auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    /// Every value of a repeatable option, in the order given.
    [[nodiscard]] std::vector<std::string> values(std::string_view name) const {
        std::vector<std::string> out;
        for (const auto& [option, value] : given)
            if (option == name) out.push_back(value);
        return out;
    }
};

/// The options every command takes besides its own: --help/-h and --version.
[[nodiscard]] const std::vector<OptionEntry>& standardOptions();
[[nodiscard]] CommandLine parseCommandLine(const ToolTable& tool, int argc, char* const* argv);
/// The tool's help (command empty) or a command's, in one style: "usage: ..." first.
[[nodiscard]] std::string helpText(const ToolTable& tool, std::string_view command);
/// "ovbrowse 0.252.0".
[[nodiscard]] std::string versionText(const ToolTable& tool);
/// The usual end of a command: help or version on stdout (0), a usage error on stderr
/// (2); none when the command is to run.
[[nodiscard]] std::optional<int> answerWithoutRunning(const ToolTable& tool, const CommandLine& line);

}  // namespace ov::app
