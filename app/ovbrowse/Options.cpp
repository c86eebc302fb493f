//===- Options.cpp - the command line of ovbrowse: its table and help texts ---*- C++ -*-===//
#include "app/ovbrowse/Commands.h"

#include <string_view>

#include "app/common/Version.h"
#include "app/ovbrowse/host/CommandArguments.h"
#include "app/ovbrowse/host/ItemRecord.h"
#include "host/OVFileResolution.h"

namespace ov::app::browse {
namespace {

using ov::app::CommandEntry;
using ov::app::OptionEntry;

// Declares the commands, options and help texts of the tool in one static table, and turns a
// parsed command line into the typed options a command works with. optionsFrom comes first: it
// checks the shared options and keeps a copy of the whole line. fieldsFrom, outlineOptionsFrom,
// menuOptionsFrom and artworkOptionsFrom then take that result and look up further options in the
// kept line by name, so a name in the table and the name looked up must agree. A bad value comes
// back as a failed Expected, and nothing here prints or exits.
const OptionEntry kLibrary{"library", 0, "PATH", "give the plug-in private preferences that name PATH"};
// Listed by reveal, export, artwork and serve. The closing help text of the table names the same
// four, so change both together.
const OptionEntry kMap{"map", 0, "FROM=TO", "look for the library's files under TO instead of FROM (repeatable)"};
// Used by search alone. The other commands with --json declare an entry of the same name with
// their own help text, and optionsFrom finds either by the name.
const OptionEntry kJson{"json", 0, "", "print one JSON document (also on failure, with \"error\")"};
// The value is plain text at this point; outlineOptionsFrom turns it into a number and refuses one
// above 1,000,000.
const OptionEntry kDepth{"depth", 0, "N", "outline: show N levels below each root (0: the roots alone)"};
const OptionEntry kObjects{"objects", 0, "", "outline: list the media objects of each group too"};
// Shared by tree, watch and paste. The first two have outlineOptionsFrom to read it, while paste
// asks the command line for it directly.
const OptionEntry kKinds{"kinds", 0, "", "outline: name kinds by their type identifiers, as --json does"};
// For menu, open and reveal, which take one track. copy declares its own entry because there the
// option may be repeated.
const OptionEntry kTrack{"track", 0, "ID", "a track: its Track ID or its persistent ID"};
// search has its own entry of this name, since there it names the group to search and not the
// place of a track.
const OptionEntry kIn{"in", 0, "GROUP", "the group the track is in"};
// For open and reveal; serve words its own entry, because there the option governs the actions of
// the page.
const OptionEntry kDryRun{"dry-run", 0, "", "print what the host would be asked to do, and do nothing"};
// For search and ls. show declares its own entry, as it accepts dictionary keys besides the field
// names.
const OptionEntry kFields{"fields", 0, "a,b,c",
                          "print only these fields, in this order (id, name, artist, album, type...)"};
// For paste, where it excludes a FILE operand. copy has an entry of the same name that writes to
// the clipboard instead.
const OptionEntry kClipboard{"clipboard", 0, "", "use the desktop's clipboard (wl-copy/wl-paste or xclip)"};

// Added to the help of the six commands whose text goes through withGroupWords: menu, open,
// reveal, ls, show and export. A change in how groups or tracks are named must be told here once.
constexpr std::string_view kGroupWords =
    "GROUP is a playlist's persistent ID or a path of names below the root\n"
    "(\"Mixtapes/Summer\"; the first group of each name); the root's own name is the root.\n"
    "ID is a Track ID or a track's persistent ID.";

// Puts one blank line between the command's own text and the shared paragraph. The result is a new
// string, so the caller has to keep it alive; tool() does so with its static texts.
std::string withGroupWords(std::string_view text) { return std::string(text) + "\n\n" + std::string(kGroupWords); }

}  // namespace

// Everything is built on the first call, and the language makes that safe when threads race to it.
// The texts are static and come before the table, so they are complete when it is built and, as
// statics die in reverse order, are destroyed after it. Keep that order when adding a text.
const ov::app::ToolTable& tool() {
    // Joined at run time because kGroupWords is a constant, not a literal that the compiler could
    // merge with its neighbours. Commands without the group paragraph write their help straight
    // into the table.
    static const std::string menuText = withGroupWords(
        "Prints the context menu the plug-in gives for a group or a track: its title, then\n"
        "each item's title.");
    static const std::string openText = withGroupWords(
        "Chooses the open item of the menu and lets the plug-in act: it runs a reveal\n"
        "script or starts the player. Prints each request of the host (the program\n"
        "started, the D-Bus call, the script run) on standard error, and exits 1 saying what\n"
        "was tried when nothing was started. --dry-run says what would be done instead.");
    static const std::string revealText = withGroupWords(
        "Chooses the item that shows the track's file in the file manager. Prints each\n"
        "request of the host on standard error, and exits 1 saying what was tried when\n"
        "nothing was started (no file manager, no folder opener).");
    static const std::string lsText = withGroupWords(
        "Loads the library and prints GROUP's child groups, then its tracks, in the tree's\n"
        "order: one line each, tab-separated fields (entry, id, name, artist, album unless\n"
        "--fields names others). --json-lines prints each as a JSON object on a line of its\n"
        "own, the first at once: a pipe can start before the last is made.");
    static const std::string showText = withGroupWords(
        "Loads the library and prints the track or group that ID names (a Track ID, a\n"
        "persistent ID, or a GROUP): its fields as ls names them, then each key of its\n"
        "dictionary in the library, one \"name: value\" line each.");
    // The two meanings of -o told here belong to the FILE|DIR placeholder of the export entry; the
    // overwrite rule belongs to its force option.
    static const std::string exportText = withGroupWords(
        "Loads the library and writes each GROUP as a playlist: m3u8 (#EXTM3U, #EXTINF),\n"
        "xspf (XSPF 1) or plist (the player's own shape: the playlist and its tracks). One\n"
        "playlist goes to -o FILE or standard output; several, or a folder (one file per\n"
        "playlist below it), go into -o DIR, each file named after its playlist. Paths are\n"
        "the files found on this machine (--map as reveal takes it), as file URIs or, with\n"
        "--relative-to, relative paths. A file that exists is not replaced without --force\n"
        "(nothing is written then); each file written into DIR is named on standard output.");
    // Each command gives its name, summary, operand placeholder, least and greatest number of
    // operands, options and long help. For library the numbers are 1 and 2: \"show\" is one
    // operand, \"set PATH\" two. The word \"tree\" after the commands names the default one and
    // must match an entry. Some option texts hold a line break followed by a run of spaces, which
    // lines the second line up with the help column; keep the run when rewording.
    static const ov::app::ToolTable table{
        "ovbrowse",
        ov::app::kToolsVersion,
        "Shows the media library that the plug-in finds, as a host would.",
        {kLibrary, kMap},
        {
            CommandEntry{"tree",
                         "load the library and print its tree and movie tree (the default)",
                         "",
                         0,
                         0,
                         {OptionEntry{"json", 0, "", "print the JSON document (also when no tree was published)"},
                          kDepth, kObjects, kKinds, kLibrary},
                         "Loads the library through the plug-in and prints the published tree (under the\n"
                         "heading \"Library\") and the movie tree (under \"Movies\") as an outline: name,\n"
                         "kind in words, number of media objects, child groups indented. Exits 1, saying\n"
                         "why, when no tree was published."},
            CommandEntry{"watch",
                         "print the tree, then a new one each time the library changes",
                         "",
                         0,
                         0,
                         {OptionEntry{"json", 0, "", "one JSON document per line"}, kDepth, kObjects, kKinds, kLibrary},
                         "Loads and prints the tree (with --json, the document of tree --json on one\n"
                         "line), then prints a new one each time a new tree is published. Each change\n"
                         "is told on standard error, one line each with the local time: \"reloading\",\n"
                         "then \"new tree: N groups, M objects (T ms)\" (written before the tree) or \"kept\n"
                         "the last tree: REASON\". Ends on SIGINT or SIGTERM, or when standard output is\n"
                         "closed."},
            CommandEntry{"info",
                         "print the plug-in's identity and the library it finds",
                         "",
                         0,
                         0,
                         {OptionEntry{"json", 0, "", "print one JSON document"}, kLibrary},
                         "Prints the plug-in's identity, the library path it found (or none), the shared\n"
                         "preferences file and its entry, whether it can load, whether the player is\n"
                         "installed, whether artwork is available, and its media types."},
            CommandEntry{
                "library",
                "show or set the library the shared preferences name",
                "show | set PATH",
                1,
                2,
                {OptionEntry{"json", 0, "", "show: print one JSON document (also when the entry is not usable)"}},
                "show prints the shared preferences file, its first library entry and the\n"
                "library it names, or says why that entry is not usable (exit 1). set PATH\n"
                "writes PATH, a library file, as the entry: a correctly encoded file URL, the\n"
                "file replaced atomically and its other keys kept."},
            CommandEntry{
                "menu",
                "print the context menu of a group or a track",
                "[GROUP]",
                0,
                1,
                {kTrack, kIn, OptionEntry{"json", 0, "", "print one JSON document: the title and the items"}, kLibrary},
                menuText},
            CommandEntry{"open",
                         "open a group or a track in the player, as the menu's item does",
                         "[GROUP]",
                         0,
                         1,
                         {kTrack, kIn, kDryRun, kLibrary},
                         openText},
            // A GROUP is taken, to be told that reveal needs a track.
            CommandEntry{"reveal",
                         "show a track's file in the file manager",
                         "",
                         0,
                         1,
                         {kTrack, kIn, kDryRun, kLibrary, kMap},
                         revealText},
            CommandEntry{
                "search",
                "search a group the way the plug-in says it should be searched",
                "QUERY",
                1,
                1,
                {OptionEntry{"in", 0, "GROUP", "a persistent ID, or a path of names below the root"},
                 OptionEntry{"limit", 0, "N", "print at most N tracks (the count still says how many matched)"}, kJson,
                 kFields, kLibrary},
                "Loads the library and searches GROUP (the root when none is named) with the\n"
                "search options the plug-in gives that group: every word of QUERY must begin a\n"
                "word of one of the options' fields, compared without regard to case, accents\n"
                "or width. Prints one line per track: Track ID, name, artist, album, tab-separated,\n"
                "then \"(N of M matches shown)\" when --limit left some out; \"no matches\" goes to\n"
                "standard error. An empty QUERY lists every track the group searches; quote a\n"
                "query of several words."},
            CommandEntry{
                "copy",
                "copy groups or tracks as a pasteboard file in the player's shape",
                "[GROUP...]",
                0,
                ov::app::kAnyNumber,
                {OptionEntry{"track", 0, "ID", "a Track ID or a track's persistent ID (repeatable)"},
                 OptionEntry{"output", 'o', "FILE", "write to FILE (replaced whole; - for standard output)"},
                 OptionEntry{"library-file", 0, "",
                             "write only the player's flavor, led by a master playlist of the copied\n"
                             "                          tracks: a library file that ovbrowse tree --library opens"},
                 OptionEntry{"clipboard", 0, "",
                             "put the player's flavor (application/x-melvano-library+xml) on the\n"
                             "                          desktop's clipboard (wl-copy or xclip)"},
                 kLibrary},
                "Loads the library and copies the groups (each with the groups below it) or the\n"
                "tracks (--track, repeatable) to a pasteboard the way a host copies them, then\n"
                "writes that pasteboard as a pasteboard file: an XML property list from MIME\n"
                "type to data."},
            CommandEntry{"paste",
                         "read a pasteboard file back through the plug-in",
                         "[FILE|-]",
                         0,
                         1,
                         {OptionEntry{"json", 0, "", "print the JSON document of ovbrowse tree --json"}, kClipboard,
                          kKinds, kLibrary},
                         "Reads a pasteboard file (standard input when FILE is - or missing), hands it to\n"
                         "the plug-in as a pasteboard, and prints the groups and tracks it reads back, as\n"
                         "ovbrowse tree does, under a root named Pasteboard. Files over 1 GiB, damaged\n"
                         "files and pasteboards without the player's flavor are refused (exit 1); text\n"
                         "and whole library files are told as such."},
            CommandEntry{"ls",
                         "list a group's child groups and tracks, one line each",
                         "GROUP",
                         1,
                         1,
                         {OptionEntry{"json", 0, "", "print one JSON document: the group, its groups and its tracks"},
                          OptionEntry{"json-lines", 0, "", "print one JSON object per line, each as it is made"},
                          kFields, kLibrary},
                         lsText},
            CommandEntry{
                "show",
                "print one track or group with every field of its dictionary",
                "ID",
                1,
                1,
                {OptionEntry{"json", 0, "", "print one JSON document: the item and its dictionary"},
                 OptionEntry{"fields", 0, "a,b,c", "print only these fields or dictionary keys, in this order"},
                 kLibrary},
                showText},
            CommandEntry{"export",
                         "write playlists as M3U8, XSPF or property-list files",
                         "GROUP...",
                         1,
                         ov::app::kAnyNumber,
                         {OptionEntry{"format", 0, "m3u8|xspf|plist", "the playlist format"},
                          OptionEntry{"output", 'o', "FILE|DIR",
                                      "write to FILE (- for standard output), or one file per playlist into DIR"},
                          OptionEntry{"relative-to", 0, "DIR", "write paths relative to DIR instead of file URIs"},
                          OptionEntry{"force", 0, "", "replace files that exist already"}, kLibrary, kMap},
                         exportText},
            CommandEntry{"artwork",
                         "write a track's picture as PNG",
                         "TRACK",
                         1,
                         1,
                         {OptionEntry{"output", 'o', "FILE", "write the PNG to FILE"},
                          OptionEntry{"size", 0, "N", "at most N by N pixels (the shape is kept)"}, kLibrary, kMap},
                         "Loads the library and writes the picture of the track whose Track ID or persistent\n"
                         "ID is TRACK, as the host would show it: the cover in a song's file or beside it,\n"
                         "the desktop's thumbnail of a video. Writes PNG to FILE, or to standard output when\n"
                         "that is not a terminal. Exits 1, saying why, when there is no artwork library, no\n"
                         "such track or no picture."},
            CommandEntry{"serve",
                         "show the library as a page in the browser, on 127.0.0.1",
                         "",
                         0,
                         0,
                         {OptionEntry{"port", 0, "N", "listen on port N (a free port unless given)"},
                          OptionEntry{"open", 0, "",
                                      "open the page in the desktop's browser (xdg-open gets a private file\n"
                                      "                          that leads there: the token stays off command lines)"},
                          OptionEntry{"dry-run", 0, "",
                                      "the page's menu actions report what the host would be asked to do,\n"
                                      "                          and do nothing"},
                          kLibrary, kMap},
                         "Loads the library and serves it as a page on 127.0.0.1: prints the page's\n"
                         "address, with a one-time token that the first load trades for the page, then\n"
                         "runs until SIGINT or SIGTERM, reloading when the player rewrites its library.\n"
                         "Only that page can ask the server anything: nobody else on the machine, and no\n"
                         "other site, can read the library through it."},
        },
        "tree",
        "Without --library the plug-in reads the user's own preferences; when there is no\n"
        "preferences file at all, the commands that load the library show the example\n"
        "library (never with --json). --map is taken by reveal, artwork, export and serve.\n"
        "Exit status: 0 success, 1 the command ran and failed (no tree was published, nothing\n"
        "was started, no picture), 2 usage error. With --json, standard output is one document\n"
        "on failure too, with \"error\": {\"code\": ..., \"message\": ...}.\n",
    };
    // The same object on each call, so a caller may hold the reference until the program ends.
    return table;
}

namespace {

// "ovbrowse COMMAND: MESSAGE (try ovbrowse COMMAND --help)".
ov::platform::Unexpected usageFailure(const ov::app::CommandLine& line, const std::string& message) {
    // Used for the prefix and again in the hint, so both name the same command. A bad depth x for
    // tree gives: ovbrowse tree: --depth needs a whole number of at least 0, not 'x' (try ovbrowse
    // tree --help).
    const std::string who = line.speaker("ovbrowse");
    // The message is complete, prefix and hint included, so whoever prints it should not add the
    // command's name again.
    return ov::platform::fail(ov::platform::ErrorCode::Unsupported, who + ": " + message + " (try " + who + " --help)");
}

}  // namespace

// Checks run in the order library, map, limit and the first bad value ends the call, so only one
// mistake is reported at a time. Operands are not looked at here; their number is given in the
// table.
ov::platform::Expected<CommandOptions> optionsFrom(const ov::app::CommandLine& line) {
    CommandOptions options;
    options.command = line.command;
    // Binds the command line so that each check below passes only its message. It holds a
    // reference to line and must not outlive this call.
    auto fail = [&](const std::string& message) { return usageFailure(line, message); };
    if (std::optional<std::string> library = line.value("library")) {
        // An option given with an empty value differs from one not given: the latter leaves
        // options.library unset, the former is refused here.
        if (library->empty()) return fail("--library needs a path");
        // The string is this function's own copy, so moving it leaves the command line intact for
        // the copy taken at the end.
        options.library = std::move(*library);
    }
    // Goes through the repeated options in the order the command line returns them and keeps that
    // order in options.maps. With no --map the loop does nothing.
    for (std::string& map : line.values("map")) {
        // Only tests that the text can be read as a mapping; the parsed form is dropped and the
        // text is stored. A bad mapping is thus refused before any command starts its work.
        if (!OVPathMappingFromText(map)) return fail("--map needs FROM=TO");
        options.maps.push_back(std::move(map));
    }
    // Finds the option by name, so the shared entry and the commands' own json entries all end up
    // in this one flag.
    options.json = line.has("json");
    // The check is tied to the command because only search declares a limit.
    if (line.command == "search") {
        // Tests whether a number came back, not its value, so a limit of 0 passes. The number
        // itself is not stored: it has to be read again from options.line.
        if (std::optional<std::string> limit = line.value("limit"); limit && !wholeNumber(*limit))
            return fail("--limit needs a whole number of at least 0, not '" + *limit + "'");
    }
    // Keeps the whole command line, so the functions below can read options that have no member in
    // CommandOptions, such as depth or size.
    options.line = line;
    return options;
}

// Has three outcomes: a failure for a bad list, a success holding an empty optional when --fields
// was not given, and a success holding the names. A caller must test the outer result before the
// inner one. extraAllowed is handed to parseFieldList, which lets a command accept names beyond
// the usual fields.
ov::platform::Expected<std::optional<std::vector<std::string>>> fieldsFrom(const CommandOptions& options,
                                                                           bool (*extraAllowed)(std::string_view)) {
    const std::optional<std::string> given = options.line.value("fields");
    // The type is spelled out to make this a success that holds no list, which tells the caller to
    // use its own default.
    if (!given) return std::optional<std::vector<std::string>>{};
    auto fields = parseFieldList(*given, extraAllowed);
    // Passes the parser's error on unchanged, so unlike the other failures here it does not get
    // the command prefix and the --help hint from usageFailure.
    if (!fields) return ov::platform::fail(fields.error());
    // Moves the list into the inner optional; fields must not be read after this.
    return std::optional<std::vector<std::string>>(std::move(*fields));
}

// Adds the outline options to those that optionsFrom has already checked, so it must be given that
// function's result. The only thing that can fail here is the depth.
ov::platform::Expected<OutlineCommandOptions> outlineOptionsFrom(const CommandOptions& common) {
    OutlineCommandOptions options;
    // Assigns just the base part of the object. The members that OutlineCommandOptions adds keep
    // their defaults until they are set below.
    static_cast<CommandOptions&>(options) = common;
    // Refers into the caller's object and is only used during this call; the copy inside options
    // would serve as well.
    const ov::app::CommandLine& line = common.line;
    options.objects = line.has("objects");
    options.kinds = line.has("kinds");
    // Without --depth the member keeps the default from its declaration, which is not the same as
    // giving 0: that shows the roots alone.
    if (std::optional<std::string> depth = line.value("depth")) {
        // Held as a long so that the upper bound can be tested before the value is narrowed to
        // int.
        std::optional<long> value = wholeNumber(*depth);
        // The empty case is tested first, so the number is only read when there is one. 1,000,000
        // still passes and 1,000,001 does not. No lower bound is tested here: refusing negative
        // numbers rests on wholeNumber.
        if (!value || *value > 1'000'000)
            return usageFailure(line, "--depth needs a whole number of at least 0, not '" + *depth + "'");
        // The cap above keeps the number well within an int, so the cast loses nothing.
        options.depth = static_cast<int>(*value);
    }
    return options;
}

// Collects what menu, open and reveal are asked to act on. Group, track and containing group are
// passed on as text, without looking them up, and none of them is required here; whether a
// combination makes sense is left to the command.
ov::platform::Expected<MenuCommandOptions> menuOptionsFrom(const CommandOptions& common) {
    MenuCommandOptions options;
    static_cast<CommandOptions&>(options) = common;
    const ov::app::CommandLine& line = common.line;
    // Tells a missing option from an empty one: without --track the test is skipped, while an
    // empty value gives \"--track needs a value\". It runs before the values are stored, so a
    // track or group name kept below is never an empty string.
    for (const char* name : {"track", "in"})
        if (std::optional<std::string> value = line.value(name); value && value->empty())
            return usageFailure(line, "--" + std::string(name) + " needs a value");
    // The table allows these commands one operand at most, so the first is the only one. Without
    // it the group keeps its default.
    if (!line.operands.empty()) options.group = line.operands[0];
    // Stays optional, so that the command can tell a track request from one about a group.
    options.track = line.value("track");
    options.in = line.value("in");
    // menu does not declare this option although it shares the struct; open and reveal do.
    options.dryRun = line.has("dry-run");
    return options;
}

// Adds the track, the output file and the size limit to the checked common options. Output and
// size keep their defaults when not given.
ov::platform::Expected<ArtworkOptions> artworkOptionsFrom(const CommandOptions& common) {
    ArtworkOptions options;
    static_cast<CommandOptions&>(options) = common;
    const ov::app::CommandLine& line = common.line;
    // Relies on the table asking for exactly one operand for artwork. If that minimum were
    // lowered, at() would throw std::out_of_range on a line without operands. The text is kept as
    // typed, since it may be either kind of ID.
    options.track = line.operands.at(0);
    if (std::optional<std::string> output = line.value("output")) {
        // Refused here so that an empty name is reported as a usage mistake and not later as a
        // file that cannot be written.
        if (output->empty()) return usageFailure(line, "-o needs a file name");
        options.output = std::move(*output);
    }
    // No size given means no check and no change to the member, so its default must stand for that
    // case.
    if (std::optional<std::string> size = line.value("size")) {
        std::optional<long> value = wholeNumber(*size);
        // Both ends are allowed: 1 and 8192 pass, 0 and 8193 are refused. The emptiness test has
        // to stay first, as the comparisons read the value.
        if (!value || *value < 1 || *value > 8192)
            return usageFailure(line, "--size needs a whole number from 1 to 8192");
        // At most 8192 by now, so it fits an int.
        options.size = static_cast<int>(*value);
    }
    return options;
}

}  // namespace ov::app::browse
