//===- CommandLine.cpp - getopt_long over the tools' tables ---*- C++ -*-===//
#include "app/common/CommandLine.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>

namespace ov::app {
namespace {

// getopt_long's value for option i of a table; above every character.
constexpr int kLongBase = 256;
// Nearer than this (edits) is offered as what the user meant.
constexpr std::size_t kSuggestDistance = 2;

// Both entries go into each parser table and each help listing built below. The empty value makes
// them flags, so getopt_long refuses "--help=x" and the parser reports that the option takes no
// value.
const OptionEntry kHelp{"help", 'h', "", "show this help"};
const OptionEntry kVersion{"version", 0, "", "print the version"};

// Levenshtein distance in one row of memory. After round i, row[j] is the cost of turning the
// first i characters of a into the first j of b. Two swapped letters count as two edits, so "lsit"
// against "list" gives 2.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // The previous round's value one column to the left. It must be saved before row[j] is
        // overwritten, because a match or a substitution builds on it.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The result points into tool.commands, so it is valid only while the table lives unchanged. Null
// means no exact match; prefixes are not accepted here, unlike for long options.
const CommandEntry* findCommand(const ToolTable& tool, std::string_view name) {
    for (const CommandEntry& c : tool.commands)
        if (c.name == name) return &c;
    return nullptr;
}

std::string unknownCommand(const ToolTable& tool, std::string_view word) {
    std::string line = std::string(tool.name) + ": unknown command '" + std::string(word) + "'";
    const CommandEntry* nearest = nullptr;
    // Starting one above the limit lets the strict comparison accept distances 0 to 2 and refuse
    // 3. On a tie the command listed first in the table is suggested.
    std::size_t best = kSuggestDistance + 1;
    for (const CommandEntry& c : tool.commands) {
        std::size_t d = editDistance(word, c.name);
        if (d < best) best = d, nearest = &c;
    }
    if (nearest) line += " (did you mean '" + std::string(nearest->name) + "'?)";
    else line += " (try " + std::string(tool.name) + " --help)";
    return line;
}

// One getopt_long pass over args[0..] (args[0] stands for the program or command name).
// Stops at the first operand when inOrder. Returns false with line.error set.
bool runGetopt(std::vector<std::string>& args, const std::vector<const OptionEntry*>& table, bool inOrder,
               const std::string& who, const std::string& tryHelp, CommandLine& line, std::vector<std::string>& rest) {
    std::vector<option> longs;
    // The leading "+" stops the scan at the first operand instead of moving operands behind the
    // options. The ":" makes a missing value come back as ':' and not '?', which the error branch
    // relies on to tell the two apart.
    std::string shorts = inOrder ? "+:" : ":";
    for (std::size_t i = 0; i < table.size(); ++i) {
        const OptionEntry& o = *table[i];
        longs.push_back(option{o.name.data(), o.value.empty() ? no_argument : required_argument, nullptr,
                               kLongBase + static_cast<int>(i)});
        if (o.shortName) {
            shorts += o.shortName;
            if (!o.value.empty()) shorts += ':';
        }
    }
    longs.push_back(option{nullptr, 0, nullptr, 0});
    // getopt_long wants NUL-ended names; the tables' views end in string literals.
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not be resized or reassigned
    // until the operands have been copied out at the end.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Turns a getopt_long result back into its table entry: 258 is table[2], while a value below
    // 256 is matched as a short letter. It serves optopt too, which holds the same kind of value
    // after an error and 0 for a long name that was not recognized.
    auto byValue = [&](int value) -> const OptionEntry* {
        if (value >= kLongBase && value < kLongBase + static_cast<int>(table.size())) return table[value - kLongBase];
        for (const OptionEntry* o : table)
            if (o->shortName && o->shortName == value) return o;
        return nullptr;
    };
    auto fail = [&](std::string message) {
        line.outcome = CommandLine::Outcome::UsageError;
        line.error = who + ": " + message + " (try " + tryHelp + ")";
        return false;
    };

    // Silences getopt_long's own messages, since fail() words the error and the caller decides
    // where it goes.
    opterr = 0;
    optind = 0;  // a full restart of glibc's scanner, also of its reordering
    const int argc = static_cast<int>(args.size());
    for (;;) {
        int index = -1;
        int c = getopt_long(argc, argv.data(), shorts.c_str(), longs.data(), &index);
        if (c == -1) break;
        if (c == '?' || c == ':') {
            const OptionEntry* o = byValue(optopt);
            // After an unrecognized long option, optind has already moved past it, so the word as
            // typed is one place back.
            std::string given = optind > 0 && optind <= argc ? std::string(argv[optind - 1]) : std::string();
            if (c == ':' && o)
                return fail("--" + std::string(o->name) + " needs a value (" + std::string(o->value) + ")");
            // A known option that is not short of a value can only be a flag written with one, as
            // in "--version=2".
            if (o) return fail("--" + std::string(o->name) + " takes no value");
            // A nonzero optopt below 256 is an unknown short letter. Zero leaves an unrecognized
            // long name, reported below without its value: "--colour=red" becomes "unknown option
            // --colour".
            if (optopt && optopt < kLongBase)
                return fail("unknown option -" + std::string(1, static_cast<char>(optopt)));
            // Words quoted together reach us as one argument: show it whole.
            if (given.find(' ') != std::string::npos)
                return fail("'" + given + "' is one argument, not an option");
            return fail("unknown option " + given.substr(0, given.find('=')));
        }
        const OptionEntry* o = byValue(c);
        if (!o) return fail("unknown option");
        std::string value = o->value.empty() ? std::string() : std::string(optarg ? optarg : "");
        // Stored under the full long name, even when a letter or a prefix was typed. The map keeps
        // the last value while given keeps each occurrence, which is what values() reads.
        line.options[std::string(o->name)] = value;
        line.given.emplace_back(std::string(o->name), std::move(value));
    }
    // getopt_long reorders argv, not args: the operands are argv's tail.
    rest.clear();
    // With inOrder this tail begins at the first operand and still holds the options after it, for
    // the second pass to read. Otherwise it is the operands alone: "a --flag b" leaves a and b.
    for (int i = std::min(optind, argc); i < argc; ++i) rest.emplace_back(argv[static_cast<std::size_t>(i)]);
    return true;
}

std::string optionLines(const std::vector<OptionEntry>& options) {
    std::string out;
    for (const OptionEntry& o : options) {
        std::string left = "  ";
        left += o.shortName ? std::string("-") + o.shortName + ", " : std::string("    ");
        left += "--" + std::string(o.name);
        if (!o.value.empty()) left += " " + std::string(o.value);
        // Help texts start at column 26; a longer left part pushes its own text right but keeps
        // two spaces between. The four blanks above stand in for "-h, " so that long names line
        // up.
        left.resize(std::max<std::size_t>(left.size() + 2, 26), ' ');
        out += left + std::string(o.help) + "\n";
    }
    return out;
}

}  // namespace

// Parses in two passes. The first reads the global options up to the first word, which names the
// command; the second reads the remaining words against that command's table. If the first pass
// fails or finds no word, the default command gets the whole line instead.
CommandLine parseCommandLine(const ToolTable& tool, int argc, char* const* argv) {
    CommandLine line;
    const std::string toolName(tool.name);
    std::vector<std::string> args{toolName};
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    std::vector<const OptionEntry*> globals{&kHelp, &kVersion};
    for (const OptionEntry& o : tool.globalOptions) globals.push_back(&o);

    // The global options, up to the first word, as git reads them.
    std::vector<std::string> rest;
    // Kept apart from line because a failure here is not final: the option may belong to the
    // default command, which is tried further down. The error text is used only when there is no
    // such command.
    CommandLine before;
    bool globalsOk = runGetopt(args, globals, /*inOrder=*/true, toolName, toolName + " --help", before, rest);
    const CommandEntry* command = nullptr;
    if (globalsOk && before.has("version")) {
        line.outcome = CommandLine::Outcome::Version;
        return line;
    }
    if (globalsOk && !rest.empty()) {
        // Tested before the table lookup, so the word "help" in this position never reaches a
        // command of that name. With no word after it, line.command stays empty, which selects the
        // tool's own help.
        if (rest[0] == "help") {
            line.outcome = CommandLine::Outcome::Help;
            if (rest.size() > 2) {
                line.outcome = CommandLine::Outcome::UsageError;
                line.error = toolName + " help: one command at most (try " + toolName + " --help)";
            } else if (rest.size() == 2) {
                if (!findCommand(tool, rest[1])) {
                    line.outcome = CommandLine::Outcome::UsageError;
                    line.error = unknownCommand(tool, rest[1]);
                } else {
                    line.command = rest[1];
                }
            }
            return line;
        }
        command = findCommand(tool, rest[0]);
        if (!command) {
            line.outcome = CommandLine::Outcome::UsageError;
            line.error = unknownCommand(tool, rest[0]);
            return line;
        }
        line.commandTyped = true;
        // The second pass adds to these, so a global option given on both sides of the command
        // takes the later value in options and appears twice in given. A "--help" typed before the
        // command thus ends up showing that command's help.
        line.options = std::move(before.options);
        line.given = std::move(before.given);
    } else if (globalsOk && before.has("help")) {
        line.outcome = CommandLine::Outcome::Help;
        return line;
    }
    if (!command) {
        // No command named (or an option only a command takes): the default command
        // reads the whole line.
        command = findCommand(tool, tool.defaultCommand);
        if (!command) {
            line.outcome = CommandLine::Outcome::UsageError;
            line.error = globalsOk ? toolName + ": missing command (try " + toolName + " --help)" : before.error;
            return line;
        }
        // The second pass starts again from the full line, global options included, so what the
        // first pass collected in before is dropped and not merged. Element 0 is only a
        // placeholder that getopt_long skips.
        rest = args;
        rest[0] = std::string(command->name);
        line.options.clear();
        line.given.clear();
    }

    line.command = std::string(command->name);
    auto takes = [&](std::string_view name) {
        return std::any_of(command->options.begin(), command->options.end(),
                           [&](const OptionEntry& o) { return o.name == name; });
    };
    // Every global option is read, so that one the command does not take is told as such.
    std::vector<const OptionEntry*> table{&kHelp, &kVersion};
    for (const OptionEntry& o : command->options) table.push_back(&o);
    // A global option that the command lists itself is already in the table through the command's
    // own entry, so it is not added twice.
    for (const OptionEntry& o : tool.globalOptions)
        if (!takes(o.name)) table.push_back(&o);
    const std::string who = line.speaker(toolName);
    const std::string tryHelp = line.commandTyped ? who + " --help" : toolName + " --help";
    std::vector<std::string> operands;
    if (!runGetopt(rest, table, /*inOrder=*/false, who, tryHelp, line, operands)) return line;
    // Checked before the operand counts, so "TOOL COMMAND --help" works without the operands the
    // command requires. A getopt_long error anywhere on the line still comes first.
    if (line.has("help")) {
        line.outcome = CommandLine::Outcome::Help;
        return line;
    }
    if (line.has("version")) {
        line.outcome = CommandLine::Outcome::Version;
        return line;
    }
    // Walks given and not the map, so the first offending option in typing order is the one named,
    // whether it stood before or after the command.
    for (const auto& [name, value] : line.given) {
        if (takes(name) || name == kHelp.name || name == kVersion.name) continue;
        line.outcome = CommandLine::Outcome::UsageError;
        line.error = who + ": --" + name + " is not an option of " + line.command + " (try " + toolName + " " +
                     line.command + " --help)";
        return line;
    }
    auto fail = [&](std::string message) {
        line.outcome = CommandLine::Outcome::UsageError;
        line.error = who + ": " + message + " (usage: " + toolName + " " + line.command +
                     (command->operands.empty() ? "" : " " + std::string(command->operands)) + ")";
        return line;
    };
    // A command that takes exactly one operand gets a message naming it: with operands "FILE" and
    // none typed, "no FILE given".
    if (operands.size() < command->minOperands)
        return fail(command->minOperands == 1 && command->maxOperands == 1
                        ? "no " + std::string(command->operands) + " given"
                        : "too few arguments");
    // With kAnyNumber as the maximum this can't be true, as that is the largest std::size_t. When
    // the maximum is 0, the index used below is 0, the first extra word.
    if (operands.size() > command->maxOperands)
        return fail(command->maxOperands == 0 ? "unexpected argument " + operands[command->maxOperands]
                                              : "too many arguments");
    line.operands = std::move(operands);
    return line;
}

// An empty or unknown name gives the tool's help, so callers that must reject unknown commands
// check the name first, as parseCommandLine does for "help".
std::string helpText(const ToolTable& tool, std::string_view name) {
    const std::string toolName(tool.name);
    const CommandEntry* command = findCommand(tool, name);
    std::string out;
    if (!command) {
        out = "usage: " + toolName + " [OPTIONS] COMMAND [ARGS]\n\n" + std::string(tool.summary) + "\n\ncommands:\n";
        for (const CommandEntry& c : tool.commands) {
            std::string left = "  " + std::string(c.name);
            left.resize(std::max<std::size_t>(left.size() + 2, 12), ' ');
            out += left + std::string(c.summary) + "\n";
        }
        // Written by hand because "help" is handled by the parser and not looked up in the table.
        // Its spacing repeats the 12-column padding of the loop above.
        out += "  help      show a command's help (" + toolName + " help COMMAND)\n\noptions:\n";
        std::vector<OptionEntry> globals{kHelp, kVersion};
        globals.insert(globals.end(), tool.globalOptions.begin(), tool.globalOptions.end());
        out += optionLines(globals);
        if (!tool.footer.empty()) out += "\n" + std::string(tool.footer);
        return out;
    }
    out = "usage: " + toolName + " " + std::string(command->name) + " [OPTIONS]" +
          (command->operands.empty() ? "" : " " + std::string(command->operands)) + "\n\n" +
          std::string(command->description) + "\n\noptions:\n";
    // A copy, since the table is constant and the two standard options are appended to it.
    std::vector<OptionEntry> all = command->options;
    all.push_back(kHelp);
    all.push_back(kVersion);
    out += optionLines(all);
    return out;
}

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<OptionEntry>& standardOptions() {
    static const std::vector<OptionEntry> options{kHelp, kVersion};
    return options;
}

std::string versionText(const ToolTable& tool) {
    return std::string(tool.name) + " " + std::string(tool.version) + "\n";
}

std::optional<int> answerWithoutRunning(const ToolTable& tool, const CommandLine& line) {
    switch (line.outcome) {
    case CommandLine::Outcome::Run: return std::nullopt;
    case CommandLine::Outcome::Help: std::fputs(helpText(tool, line.command).c_str(), stdout); return kExitSuccess;
    case CommandLine::Outcome::Version: std::fputs(versionText(tool).c_str(), stdout); return kExitSuccess;
    case CommandLine::Outcome::UsageError: {
        // The message quotes words as typed, and those may contain line breaks. Replacing them
        // with spaces in a copy keeps the error to a single line.
        std::string text = line.error;
        for (char& c : text)
            if (c == '\n' || c == '\r') c = ' ';
        std::fprintf(stderr, "%s\n", text.c_str());
        return kExitUsage;
    }
    }
    // Each case above returns, so only a value outside the enumeration gets here.
    return kExitUsage;
}

}  // namespace ov::app
