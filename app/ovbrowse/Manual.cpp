//===- Manual.cpp - what ovbrowse's manual says beyond its command table ---*- C++ -*-===//
#include "app/common/ToolManual.h"
#include "app/ovbrowse/Commands.h"

namespace ov::app {
namespace {

// The group paths of `ovbrowse tree`'s outline (two spaces a level, "  [kind, ...]" after
// each name), the root left out; bounded, as a library file may be large.
constexpr std::string_view kListGroups = R"(tool=$1; shift
timeout 5 "$tool" "$@" tree 2>/dev/null | awk '
/^Library$/ { inside = 1; next }
/^Movies$/ { inside = 0 }
!inside || /^ *\[depth / { next }
{
    match($0, /^ */); depth = RLENGTH / 2
    name = substr($0, RLENGTH + 1); cut = 0
    for (i = 1; i <= length(name) - 2; i++) if (substr(name, i, 3) == "  [") cut = i
    if (cut) name = substr(name, 1, cut - 1)
    part[depth] = name
    if (depth == 0) next
    path = part[1]
    for (d = 2; d <= depth; d++) path = path "/" part[d]
    print path
}')";

}  // namespace

// Passes on the reference that browse::tool() returns and keeps no table of its own, so the
// commands have one source. It is defined in ov::app, outside browse and the unnamed namespace,
// and documentedManual beside it supplies the prose that goes with the table.
const ToolTable& documentedTool() { return ov::app::browse::tool(); }

// Builds the manual on the first call and returns the same object on later ones. As a
// function-local static it is initialised once even if threads race to it, and the reference stays
// valid until the program's statics are destroyed. It is const, so callers share it and cannot
// change it.
const ToolManual& documentedManual() {
    // The members are told apart by position alone: the description, the sections, the examples by
    // command, and last the script that lists groups. The examples refer to commands by plain
    // text, so a command renamed in the table has to be renamed here by hand, both as the entry's
    // key and inside the command lines shown. Each example has the same layout, a sentence ending
    // in a colon, an empty line, then the commands indented by four spaces, and a new one should
    // keep to it.
    static const ToolManual manual{
        "ovbrowse is a host of the media-browser framework on the command line: it loads the Melvano\n"
        "plug-in as any host does, lets it find the player's library through the shared\n"
        "preferences, and prints what the plug-in publishes, answers its menus, searches, copies\n"
        "and pastes through it, and serves the library as a page on 127.0.0.1.\n"
        "\n"
        "GROUP is a playlist's persistent ID or a path of names below the root (\"Mixtapes/Summer\",\n"
        "the first group of each name at each level). ID and TRACK are a Track ID or a track's\n"
        "persistent ID.",
        {
            ManualSection{"Exit status",
                          "",
                          {{"0", "success"},
                           {"1",
                            "the command ran and failed: no tree was published, nothing was started, a track "
                            "has no picture"},
                           {"2", "usage error: an unknown command or option, a missing or extra operand"}}},
            ManualSection{
                "Environment",
                "",
                {{"HOME, XDG_CONFIG_HOME",
                  "the shared preferences are read from $XDG_CONFIG_HOME/ovpreferences (an absolute "
                  "XDG_CONFIG_HOME only), else ~/.config/ovpreferences"},
                 {"OV_PREFERENCES_DIR", "a preferences folder to read instead (--library makes one)"},
                 {"OV_PLUGINS_DIR", "a plug-ins folder to load instead of the one installed beside the host's library"},
                 {"LANGUAGE, LC_ALL, LC_MESSAGES, LANG", "the language of the menus' titles"},
                 {"XDG_DATA_HOME, XDG_DATA_DIRS", "where the player's desktop entry is looked for"},
                 {"TERMINAL", "the terminal a desktop entry with Terminal=true runs in"}}},
            ManualSection{"Files",
                          "",
                          {{"~/.config/ovpreferences/org.tavros.shared.plist",
                            "the shared preferences: the library the plug-in finds (ovbrowse library set writes "
                            "it)"},
                           {"LIBDIR/ovbrowse/PlugIns/OVMBMelvanoPlugin.ovplugin",
                            "the plug-in bundle (PREFIX/PlugIns in a tree installed elsewhere than /usr)"},
                           {"LIBDIR/ovbrowse/Frameworks/MelvanoAccess.framework", "the artwork-access library"},
                           {"PREFIX/share/ovbrowse/examples/Library.xml",
                            "the example library, shown when there is no preferences file"}}},
        },
        {
            {"tree",
             "The first two levels of a library file:\n\n"
             "    ovbrowse tree --library ~/Music/Melvano/Library.xml --depth 2\n\n"
             "The tree as JSON, for a script:\n\n"
             "    ovbrowse tree --json > tree.json"},
            {"watch", "Follow the library while the player changes it:\n\n    ovbrowse watch --depth 1"},
            {"library",
             "Point the plug-in at a library, then check what the preferences say:\n\n"
             "    ovbrowse library set ~/Music/Melvano/Library.xml\n"
             "    ovbrowse library show"},
            {"menu", "The menu of a playlist in a folder:\n\n    ovbrowse menu \"Mixtapes/Summer\""},
            {"open", "What opening a track would do, without doing it:\n\n    ovbrowse open --track 1001 --dry-run"},
            {"reveal",
             "Show a track whose files were moved to another disk:\n\n"
             "    ovbrowse reveal --track 1001 --map /Volumes/Music=/media/music"},
            {"search",
             "At most ten tracks of a playlist that match two words:\n\n"
             "    ovbrowse search \"night sky\" --in \"Mixtapes/Summer\" --limit 10"},
            {"copy",
             "A playlist as a library file of its own, then its tree:\n\n"
             "    ovbrowse copy \"Mixtapes/Summer\" --library-file -o summer.xml\n"
             "    ovbrowse tree --library summer.xml"},
            {"paste", "What the desktop's clipboard holds:\n\n    ovbrowse paste --clipboard"},
            {"artwork",
             "A track's cover, at most 256 pixels wide:\n\n    ovbrowse artwork 1001 --size 256 -o cover.png"},
            {"serve", "The library as a page in the desktop's browser:\n\n    ovbrowse serve --open"},
        },
        kListGroups,
    };
    // The script stored last rebuilds paths from indentation. After the "Library" line, an
    // unindented name is the root and prints nothing. "  Mixtapes  [...]" has two leading spaces,
    // so depth 1, and prints Mixtapes; "    Summer  [...]" has four, so depth 2, and prints
    // Mixtapes/Summer. A later name at the same depth overwrites that part. The cut is made at the
    // last "  [", so a name that contains one itself stays whole. The script depends on tree's
    // text layout and must change along with it.
    return manual;
}

}  // namespace ov::app
