//===- ExchangeHelp.cpp - the help of ovbrowse search, copy and paste ---*- C++ -*-===//
#include "app/ovbrowse/Commands.h"

namespace ovbrowse {

// Tells which subcommands have help text of their own and supplies that text. readsOwnArguments
// answers by exact name, and ownArgumentsHelp returns the matching text, taking the one for serve
// from another function. Both work from the name alone and keep no state, but their lists of names
// are separate and must be changed together.
bool readsOwnArguments(const std::string& command) { return command == "search" || command == "copy" || command == "paste" || command == "serve"; }

// The names are tested in turn and the last return has no test, so paste and any unrecognised name
// both get the paste text. A new command needs a branch above that return as well as its name in
// readsOwnArguments.
std::string ownArgumentsHelp(const std::string& command) {
    if (command == "serve") return serveHelp();
    // Adjacent literals join into one string, so each needs its own \n; option descriptions are
    // aligned by hand with spaces.
    if (command == "search")
        return "Usage: ovbrowse search QUERY [--in GROUP] [--json] [--limit N] [--library PATH]\n"
               "\n"
               "Loads the library and searches GROUP (the root when none is named) with the\n"
               "search options the plug-in gives that group: every word of QUERY must begin a\n"
               "word of one of the options' fields, compared without regard to case, accents\n"
               "or width. Prints one line per track: Track ID, name, artist, album, tab-separated.\n"
               "An empty QUERY lists every track the group searches.\n"
               "\n"
               "  --in GROUP      a persistent ID, or a path of names below the root (Mixtapes/Summer)\n"
               "  --limit N       print at most N tracks (the count still says how many matched)\n"
               "  --json          print one JSON document\n"
               "  --library PATH  give the plug-in private preferences that name PATH\n";
    // The usage line's GROUP or --track alternative mirrors the check in copy's parse, which
    // refuses both together and neither; keep the two in step.
    if (command == "copy")
        return "Usage: ovbrowse copy GROUP... | --track ID... [-o FILE|-] [--library-file] [--clipboard]\n"
               "                    [--library PATH]\n"
               "\n"
               "Loads the library and copies the groups (each with the groups below it) or the\n"
               "tracks to a pasteboard the way a host copies them, then writes that pasteboard\n"
               "as a pasteboard file: an XML property list from MIME type to data.\n"
               "\n"
               "  GROUP           a persistent ID, or a path of names below the root\n"
               "  --track ID      a Track ID or a track's persistent ID (repeatable)\n"
               "  -o FILE         write to FILE (replaced whole) instead of standard output\n"
               "  --library-file  write only the player's flavor, led by a master playlist of the\n"
               "                  copied tracks: a library file that\n"
               "                  ovbrowse tree --library opens\n"
               "  --clipboard     put the player's flavor (application/x-melvano-library+xml)\n"
               "                  on the desktop's clipboard (wl-copy or xclip)\n"
               "  --library PATH  give the plug-in private preferences that name PATH\n";
    // Exit 1 here is the code Commands.h gives to a command that ran and failed, as distinct from
    // 2 for a usage error.
    return "Usage: ovbrowse paste [FILE|-] [--json] [--clipboard] [--library PATH]\n"
           "\n"
           "Reads a pasteboard file (standard input when FILE is - or missing), hands it to\n"
           "the plug-in as a pasteboard, and prints the groups and tracks it reads back, as\n"
           "ovbrowse tree does, under a root named Pasteboard. Files over 1 GiB, damaged\n"
           "files and pasteboards without the player's flavor are refused (exit 1).\n"
           "\n"
           "  --clipboard     read the player's flavor from the desktop's clipboard instead\n"
           "  --json          print the JSON document of ovbrowse tree --json\n"
           "  --library PATH  give the plug-in private preferences that name PATH\n";
}

}  // namespace ovbrowse
