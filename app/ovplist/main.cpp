//===- main.cpp - ovplist: lint, convert and inspect property lists ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include <cstdio>
#include <new>
#include <optional>

#include "app/StandardOutput.h"
#include "app/common/TerminalText.h"
#include "app/common/Version.h"

namespace ovplist {

// Holds the error reporting that the subcommands share and the program's entry point. A failed
// read becomes text in describeFailure, gets its path in complainRead and leaves through complain,
// which makes the text fit for a terminal. On the way in, main calls run, which parses the
// arguments against the table from tool(), lets the library answer what needs no command, and
// otherwise hands the line to one subcommand. The exit code that comes back passes through the
// closing of standard output before the process ends with it.
std::string describeFailure(const ov::plist::ReadError& e) {
    using ov::plist::ReadErrorCode;
    if (e.code == ReadErrorCode::Io || e.code == ReadErrorCode::OutOfMemory || (e.line == 0 && !e.binary))
        return "error: " + e.message;
    if (e.binary) return "error at byte " + std::to_string(e.byteOffset) + ": " + e.message;
    return "error at line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " + e.message;
}

// The whole message is made terminal-safe here, so callers pass paths and key paths raw.
void complain(const char* sub, const std::string& message) {
    // Paths and key paths come from the user's files: one line, nothing raw.
    std::string line = std::string("ovplist ") + sub + ": " + ov::app::terminalSafe(message);
    std::fprintf(stderr, "%s\n", line.c_str());
}

void complainRead(const char* sub, const std::string& path, const ov::plist::ReadError& e) {
    complain(sub, path + ": " + describeFailure(e));
}

// Complaining does not end the command: the caller still has to test the result and return 1
// before it touches the root.
ov::plist::ReadResult readOrComplain(const char* sub, const std::string& path) {
    ov::plist::ReadResult r = ov::plist::readFile(path);
    if (!r) complainRead(sub, path, r.error);
    return r;
}

}  // namespace ovplist

namespace {

using ov::app::CommandEntry;
using ov::app::OptionEntry;

// Built on the first call and kept until the program ends, so the reference stays good. In each
// entry the two numbers after the operand text are the fewest and the most operands accepted. The
// subcommands index their operands without checking, and so rely on them: get reads operands 0 and
// 1 and asks for exactly 2.
const ov::app::ToolTable& tool() {
    static const ov::app::ToolTable table{
        "ovplist",
        ov::app::kToolsVersion,
        "Reads XML and binary property lists.",
        {},
        {
            CommandEntry{"lint",
                         "check each file; prints \"FILE: OK\" or where it is damaged",
                         "FILE...",
                         1,
                         ov::app::kAnyNumber,
                         {},
                         "Reads each file whole and prints \"FILE: OK\" or \"FILE: error at line L, column C:\n"
                         "reason\" (\"at byte N\" for a binary list). Exit 1 when any file fails."},
            CommandEntry{"json",
                         "the file's value as JSON on standard output",
                         "FILE",
                         1,
                         1,
                         {OptionEntry{"pretty", 0, "", "indent by two spaces"}},
                         "Writes the file's value as JSON: dates as {\"$date\": ...}, data as\n"
                         "{\"$data\": BASE64}, non-finite reals as {\"$real\": \"nan\"|\"inf\"|\"-inf\"}."},
            CommandEntry{"convert",
                         "rewrite FILE as XML, binary or JSON in OUT",
                         "FILE",
                         1,
                         1,
                         {OptionEntry{"output", 'o', "OUT", "where to write (- for standard output); required"},
                          OptionEntry{"format", 0, "FORMAT", "xml (the default), binary or json"}},
                         "Rewrites FILE (XML or binary; - reads standard input) as an XML property list\n"
                         "(the default), a binary one, or JSON (as ovplist json --pretty writes it) in\n"
                         "OUT (- writes standard output). A symbolic link OUT is followed and the file it\n"
                         "names replaced; OUT is replaced only once the new file is whole, keeping its\n"
                         "permissions; an OUT that is not a regular file (a named pipe, a device, a\n"
                         "folder) is refused. A text XML cannot carry (a control character other than\n"
                         "tab, line feed and carriage return) is refused with its key path for XML."},
            CommandEntry{"get",
                         "one value, for scripts: a text as it is, anything else as JSON",
                         "FILE KEYPATH",
                         2,
                         2,
                         {},
                         "Prints the value at KEYPATH (\"Tracks.12.Name\", \"Playlists[3].Name\"): a text as it\n"
                         "is, any other value as ovplist json writes it. Exit 1 when there is none."},
            CommandEntry{"stats",
                         "counts of each value type, deepest nesting, read time, memory",
                         "FILE",
                         1,
                         1,
                         {OptionEntry{"json", 0, "", "write one JSON object instead"}},
                         "Counts of each value type, deepest nesting (the root is depth 0), read time, and\n"
                         "the bytes the document holds."},
        },
        "",
        "Exit status: 0 done, 1 a file failed, 2 usage error.\n",
    };
    return table;
}

int run(int argc, char** argv) {
    ov::app::CommandLine line = ov::app::parseCommandLine(tool(), argc, argv);
    // Has to come before the dispatch: a value here means the line is already dealt with, and no
    // subcommand may run.
    if (std::optional<int> done = ov::app::answerWithoutRunning(tool(), line)) return *done;
    if (line.command == "lint") return ovplist::lintCommand(line);
    if (line.command == "json") return ovplist::jsonCommand(line);
    if (line.command == "convert") return ovplist::convertCommand(line);
    if (line.command == "get") return ovplist::getCommand(line);
    // Whatever was not matched above runs as stats, so a new entry in the table also needs its own
    // line here.
    return ovplist::statsCommand(line);
}

}  // namespace

int main(int argc, char** argv) {
    // Names the program in late messages: "ovplist json a.plist" gives "ovplist json", while
    // "ovplist --help" gives plain "ovplist". It is built ahead of the try block, so that
    // reporting exhausted memory needs no new string.
    const std::string program = argc > 1 && argv[1][0] != '-' ? std::string("ovplist ") + argv[1] : "ovplist";
    // Stays 1 when run throws, so running out of memory counts as a failure.
    int status = 1;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", program.c_str());
    }
    // The subcommands' printf results go unchecked in places, so the exit code is settled only
    // once standard output has been closed.
    return ovapp::closeStandardOutput(program, status);
}
