//===- Options.cpp - the command line of ovbrowse: its table and help texts ---*- C++ -*-===//
#include "app/ovbrowse/Commands.h"

#include <charconv>
#include <string_view>

#include "app/common/Version.h"

namespace ovbrowse {
namespace {

using ov::app::CommandEntry;
using ov::app::OptionEntry;

const OptionEntry kLibrary{"library", 0, "PATH", "give the plug-in private preferences that name PATH"};
const OptionEntry kJsonTree{"json", 0, "", "print the JSON document (also when no tree was published)"};
const OptionEntry kDepth{"depth", 0, "N", "outline: show N levels below each root (0: the roots alone)"};
const OptionEntry kObjects{"objects", 0, "", "outline: list the media objects of each group too"};

std::optional<int> parseDepth(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace

const ov::app::ToolTable& tool() {
    static const ov::app::ToolTable table{
        "ovbrowse",
        ov::app::kToolsVersion,
        "Shows the media library that the plug-in finds, as a host would.",
        {kLibrary},
        {
            CommandEntry{"tree", "load the library and print its tree and movie tree (the default)", "", 0, 0,
                        {kJsonTree, kDepth, kObjects},
                        "Loads the library through the plug-in and prints the published tree and the\n"
                        "movie tree as an outline: name, kind, number of media objects, child groups\n"
                        "indented. Exits 1, saying why, when no tree was published."},
            CommandEntry{"watch", "print the tree, then a new one each time the library changes", "", 0, 0,
                        {OptionEntry{"json", 0, "", "one JSON document per line"}, kDepth, kObjects},
                        "Loads and prints the tree (with --json, the document of tree --json on one\n"
                        "line), then prints a new one each time a new tree is published. Each change\n"
                        "is told on standard error, one line each with the local time: \"reloading\",\n"
                        "then \"new tree: N groups, M objects (T ms)\" (written before the tree) or \"kept\n"
                        "the last tree: FILE: REASON\". Ends on SIGINT or SIGTERM, or when standard\n"
                        "output is closed."},
            CommandEntry{"info", "print the plug-in's identity and the library it finds", "", 0, 0,
                        {OptionEntry{"json", 0, "", "print one JSON document"}},
                        "Prints the plug-in's identity, the library path it found (or none), whether it\n"
                        "can load, whether the player is installed, whether artwork is available, and\n"
                        "its media types."},
            CommandEntry{"library", "show or set the library the shared preferences name", "show | set PATH", 1, 2,
                        {},
                        "show prints the shared preferences file, its first library entry and the\n"
                        "library it names, or says why that entry is not usable (exit 1). set PATH\n"
                        "writes PATH, a library file, as the entry: a correctly encoded file URL, the\n"
                        "file replaced atomically and its other keys kept."},
        },
        "tree",
        "Without --library the plug-in reads the user's own preferences; when they name\n"
        "no library, tree and watch show the example library.\n"
        "Exit status: 0 success, 1 failure (no tree was published), 2 usage error.\n",
    };
    return table;
}

std::optional<Options> optionsFrom(const ov::app::CommandLine& line, std::string* error) {
    Options options;
    options.command = line.command;
    if (std::optional<std::string> library = line.value("library")) {
        if (library->empty()) {
            *error = "ovbrowse " + line.command + ": --library needs a path (try ovbrowse " + line.command + " --help)";
            return std::nullopt;
        }
        options.library = std::move(*library);
    }
    options.operands = line.operands;
    options.json = line.has("json");
    options.objects = line.has("objects");
    if (std::optional<std::string> depth = line.value("depth")) {
        std::optional<int> value = parseDepth(*depth);
        if (!value) {
            *error = "ovbrowse " + line.command + ": --depth needs a whole number of at least 0, not '" + *depth +
                     "' (try ovbrowse " + line.command + " --help)";
            return std::nullopt;
        }
        options.depth = *value;
    }
    return options;
}

}  // namespace ovbrowse
