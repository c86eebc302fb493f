//===- Options.cpp - the command line of ovbrowse and its help texts ---*- C++ -*-===//
#include "app/ovbrowse/Commands.h"

#include <charconv>
#include <string_view>

#include "app/ovbrowse/ContextMenus.h"
#include "host/OVFileResolution.h"

namespace ovbrowse {
namespace {

bool isCommand(std::string_view word) {
    return word == "info" || word == "tree" || word == "watch" || isContextMenuCommand(word) ||
           readsOwnArguments(std::string(word)) || word == "artwork";
}

// Which options each command takes; anything else is a usage error, so that a misspelt
// option never passes silently.
bool takesTreeOptions(std::string_view command) { return command == "tree" || command == "watch"; }

std::optional<int> parseDepth(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    std::size_t i = 0;
    std::string command = "tree";  // the command when none is given
    if (!arguments.empty()) {
        const std::string& first = arguments[0];
        if (first == "--help" || first == "-h") {
            parsed.generalHelp = true;
            return parsed;
        }
        if (first == "help") {
            if (arguments.size() == 1) {
                parsed.generalHelp = true;
            } else if (isCommand(arguments[1]) && arguments.size() == 2) {
                parsed.options.command = arguments[1];
                parsed.options.help = true;
            } else {
                parsed.command = "help";
                parsed.usageError = "unknown command " + arguments[1] + " (try ovbrowse --help)";
            }
            return parsed;
        }
        if (!first.starts_with("-")) {
            if (!isCommand(first)) {
                parsed.usageError = "unknown command " + first + " (try ovbrowse --help)";
                return parsed;
            }
            command = first;
            i = 1;
        }
    }
    parsed.command = command;
    Options& options = parsed.options;
    options.command = command;
    if (readsOwnArguments(command)) {
        options.arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
        return parsed;
    }

    auto fail = [&](std::string message) {
        parsed.usageError = std::move(message) + " (try ovbrowse " + command + " --help)";
        return parsed;
    };
    for (; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::string_view name = argument;
        std::optional<std::string_view> inlineValue;
        if (argument.starts_with("--")) {
            if (auto eq = argument.find('='); eq != std::string_view::npos) {
                name = argument.substr(0, eq);
                inlineValue = argument.substr(eq + 1);
            }
        }
        auto takeValue = [&]() -> std::optional<std::string> {
            if (inlineValue) return std::string(*inlineValue);
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        auto noValue = [&]() { return !inlineValue; };

        if ((name == "--help" || name == "-h") && noValue()) {
            options.help = true;
        } else if (name == "--json" && noValue()) {
            options.json = true;
        } else if (name == "--library") {
            std::optional<std::string> value = takeValue();
            if (!value || value->empty()) return fail("--library needs a path");
            options.library = std::move(*value);
        } else if (name == "--map") {
            std::optional<std::string> value = takeValue();
            if (!value || !OVPathMappingFromText(*value))
                return fail("--map needs FROM=TO");
            options.maps.push_back(std::move(*value));
        } else if (name == "--objects" && noValue() && takesTreeOptions(command)) {
            options.objects = true;
        } else if (name == "--depth" && takesTreeOptions(command)) {
            std::optional<std::string> value = takeValue();
            if (!value) return fail("--depth needs a number");
            std::optional<int> depth = parseDepth(*value);
            if (!depth) return fail("--depth needs a whole number of at least 0, not '" + *value + "'");
            options.depth = *depth;
        } else if (isContextMenuCommand(command) && (name == "--track" || name == "--in")) {
            std::optional<std::string> value = takeValue();
            if (!value || value->empty()) return fail(std::string(name) + " needs a value");
            (name == "--track" ? options.track : options.in) = std::move(*value);
        } else if (name == "--dry-run" && noValue() && (command == "open" || command == "reveal")) {
            options.dryRun = true;
        } else if (isContextMenuCommand(command) && !argument.starts_with("-") && !options.group) {
            options.group = std::string(argument);
        } else if ((name == "-o" || name == "--output") && command == "artwork") {
            std::optional<std::string> value = takeValue();
            if (!value || value->empty()) return fail("-o needs a file name");
            options.output = std::move(*value);
        } else if (name == "--size" && command == "artwork") {
            std::optional<std::string> value = takeValue();
            std::optional<int> size = value ? parseDepth(*value) : std::nullopt;
            if (!size || *size < 1 || *size > 8192) return fail("--size needs a whole number from 1 to 8192");
            options.size = *size;
        } else if (argument.starts_with("-")) {
            return fail("unknown option " + std::string(argument));
        } else if (command == "artwork" && !options.track) {
            options.track = std::string(argument);
        } else {
            return fail("unexpected argument " + std::string(argument));
        }
    }
    if (command == "artwork" && !options.track && !options.help) return fail("artwork needs a track");
    return parsed;
}

std::string generalHelp() {
    return "ovbrowse - shows the media library that the plug-in finds, as a host would\n"
           "\n"
           "Usage: ovbrowse [COMMAND] [OPTIONS]\n"
           "\n"
           "Commands:\n"
           "  tree    load the library and print its tree and movie tree (the default)\n"
           "  watch   print the tree, then a new one each time the library changes\n"
           "  info    print the plug-in's identity and the library it finds\n"
           "  menu    print the context menu of a group or a track\n"
           "  open    open a group or a track in the player, as the menu's item does\n"
           "  reveal  show a track's file in the file manager\n"
           "  search  search a group the way the plug-in says it should be searched\n"
           "  copy    copy groups or tracks as a pasteboard file in the player's shape\n"
           "  paste   read a pasteboard file back through the plug-in\n"
           "  artwork write a track's picture as PNG (ovbrowse artwork TRACK -o FILE.png)\n"
           "  serve   show the library as a page in the browser, on 127.0.0.1\n"
           "  help    show the help of a command (ovbrowse help tree)\n"
           "\n"
           "Without --library the plug-in reads the user's own preferences; when they name\n"
           "no library, tree and watch show the example library. --map FROM=TO (repeatable,\n"
           "every command) looks for the library's files under TO instead of FROM for this run.\n"
           "Exit status: 0 success, 1 failure (no tree was published), 2 usage error.\n";
}

std::string commandHelp(const std::string& command) {
    if (std::optional<std::string> help = contextMenuHelp(command)) return *help;
    if (readsOwnArguments(command)) return ownArgumentsHelp(command);
    if (command == "info")
        return "Usage: ovbrowse info [--library PATH] [--json]\n"
               "\n"
               "Prints the plug-in's identity, the library path it found (or none), whether it\n"
               "can load, whether the player is installed, whether artwork is available, and\n"
               "its media types.\n"
               "\n"
               "  --library PATH  give the plug-in private preferences that name PATH\n"
               "  --json          print one JSON document\n";
    if (command == "artwork")
        return "Usage: ovbrowse artwork TRACK [-o FILE.png] [--size N] [--library PATH] [--map FROM=TO]\n"
               "\n"
               "Loads the library and writes the picture of the track whose Track ID or persistent\n"
               "ID is TRACK, as the host would show it: the cover in a song's file or beside it,\n"
               "the desktop's thumbnail of a video. Writes PNG to FILE, or to standard output when\n"
               "that is not a terminal. Exits 1, saying why, when there is no artwork library, no\n"
               "such track or no picture.\n"
               "\n"
               "  -o FILE         write the PNG to FILE\n"
               "  --size N        at most N by N pixels (the shape is kept)\n"
               "  --library PATH  give the plug-in private preferences that name PATH\n"
               "  --map FROM=TO   look for files under TO instead of FROM (repeatable)\n";
    if (command == "watch")
        return "Usage: ovbrowse watch [--library PATH] [--json] [--depth N] [--objects]\n"
               "\n"
               "Loads and prints the tree (with --json, the document of tree --json on one\n"
               "line), then prints a new one each time a new tree is published. Reports each\n"
               "change of the library file on standard error. Ends on SIGINT or SIGTERM, or\n"
               "when standard output is closed.\n"
               "\n"
               "  --library PATH  give the plug-in private preferences that name PATH\n"
               "  --json          one JSON document per line\n"
               "  --depth N       outline: show N levels below each root\n"
               "  --objects       outline: list the media objects too\n";
    return "Usage: ovbrowse [tree] [--library PATH] [--json] [--depth N] [--objects]\n"
           "\n"
           "Loads the library through the plug-in and prints the published tree and the\n"
           "movie tree as an outline: name, kind, number of media objects, child groups\n"
           "indented. Exits 1, saying why, when no tree was published.\n"
           "\n"
           "  --library PATH  give the plug-in private preferences that name PATH\n"
           "  --json          print the JSON document (also when no tree was published)\n"
           "  --depth N       show N levels below each root (0: the roots alone)\n"
           "  --objects       list the media objects of each group too\n";
}

}  // namespace ovbrowse
