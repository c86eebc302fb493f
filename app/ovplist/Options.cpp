//===- Options.cpp - the command line of ovplist: its table and help texts ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include "app/common/Version.h"

namespace ov::app::plisttool {
namespace {

using ov::app::CommandEntry;
using ov::app::OptionEntry;

// A binary list may share one object among many places: a command that writes or walks
// the whole tree meets it as often, and stops at this many bytes unless told otherwise.
constexpr OptionEntry kMaxExpansionOption{"max-expansion", 0, "SIZE",
                                          "most bytes shared objects may expand to (K, M, G; default 1G)"};

}  // namespace

// Holds the rules a command line must meet before a subcommand runs, next to the help texts that
// explain them. The subcommands lean on it: getCommand takes operands[0] and operands[1] without
// looking at their number, which holds because its entry sets both the least and the most to 2.
// Options are looked up by the names spelled here, as in line.value("output") or
// line.has("pretty"), so a name changed here has to change in the command too, or the lookup no
// longer matches.
const ov::app::ToolTable& tool() {
    // The two numbers after the operand text are the fewest and the most operands: 1 and
    // kAnyNumber let lint take a whole row of files, 1 and 1 hold json to a single one. In an
    // option, the second field is its one-letter form, 0 for none, and an empty third field marks
    // a flag without a value. The lint entry lacks kMaxExpansionOption because lintCommand does
    // not walk the expanded tree. The formats listed for convert repeat the test in
    // convertCommand, so a new format needs both, as well as a branch that writes it.
    static const ov::app::ToolTable table{
        "ovplist",
        ov::app::kToolsVersion,
        "Reads XML, binary and JSON property lists.",
        {},
        {
            CommandEntry{"lint",
                         "check each file; prints \"FILE: OK\" or where it is damaged",
                         "FILE...",
                         1,
                         ov::app::kAnyNumber,
                         {},
                         "Reads each file (XML, binary or JSON; - reads standard input) whole and prints\n"
                         "\"FILE: OK\" or \"FILE: error at line L, column C: reason\" (\"at byte N\" for a\n"
                         "binary list). Exit 1 when any file fails."},
            CommandEntry{"json",
                         "the file's value as JSON on standard output",
                         "FILE",
                         1,
                         1,
                         {OptionEntry{"pretty", 0, "", "indent by two spaces"}, kMaxExpansionOption},
                         "Writes the file's value (- reads standard input) as JSON: dates as\n"
                         "{\"$date\":\"YYYY-MM-DDTHH:MM:SSZ\"}, data as {\"$data\":BASE64}, non-finite reals\n"
                         "as {\"$real\":\"nan\"|\"inf\"|\"-inf\"}, whole reals with \".0\" (1000.0), so that\n"
                         "convert reads it back as it was."},
            CommandEntry{"convert",
                         "rewrite FILE as XML, binary or JSON in OUT",
                         "FILE",
                         1,
                         1,
                         {OptionEntry{"output", 'o', "OUT", "where to write (- for standard output); required"},
                          OptionEntry{"format", 0, "xml|binary|json", "the format of OUT (xml unless given)"},
                          kMaxExpansionOption},
                         "Rewrites FILE (XML, binary or JSON as ovplist json writes it; - reads standard\n"
                         "input) as an XML property list (the default), a binary one, or JSON (as ovplist\n"
                         "json --pretty writes it) in OUT (- writes standard output). A symbolic link OUT\n"
                         "is followed and the file it names replaced; OUT is replaced only once the new\n"
                         "file is whole, keeping its permissions; an OUT that is not a regular file (a\n"
                         "named pipe, a device, a folder) is refused. A text XML cannot carry (a control\n"
                         "character other than tab, line feed and carriage return, U+FFFE, U+FFFF) is\n"
                         "refused with its key path for XML."},
            CommandEntry{"get",
                         "one value, for scripts: a text as it is, anything else as JSON",
                         "FILE KEYPATH",
                         2,
                         2,
                         {kMaxExpansionOption},
                         "Prints the value at KEYPATH (\"Tracks.12.Name\", \"Playlists[3].Name\" or\n"
                         "\"Playlists.3.Name\") of FILE (XML, binary or JSON; - reads standard input): a\n"
                         "text as it is, any other value as ovplist json writes it. Exit 1 when there is none."},
            CommandEntry{
                "stats",
                "counts of each value type, deepest nesting, read time, memory",
                "FILE",
                1,
                1,
                {OptionEntry{"json", 0, "", "write one JSON object instead (sizes in bytes)"}, kMaxExpansionOption},
                "Counts of each value type, deepest nesting (the root is depth 0), read time, and\n"
                "the memory the document holds (in KB and MB of 1,000 and 1,000,000 bytes)."},
        },
        "",
        "Exit status: 0 done, 1 a file failed, 2 usage error.\n",
    };
    // The same table is returned on each call, and documentedTool() hands it on, so the manual
    // draws on these same entries.
    return table;
}

}  // namespace ov::app::plisttool
