//===- Manual.cpp - what ovplist's manual says beyond its command table ---*- C++ -*-===//
#include "app/common/ToolManual.h"
#include "app/ovplist/Commands.h"

namespace ov::app {

// Supplies the two things a manual of ovplist is made from: the command table, passed on from
// tool() so that it is written in one place, and the prose and examples kept here.
const ToolTable& documentedTool() { return ov::app::plisttool::tool(); }

// The examples are filed under the names tool() gives the commands, so renaming one there means
// renaming it here. The 1 GiB in the introduction repeats the default that the help of
// --max-expansion gives; the two change together.
const ToolManual& documentedManual() {
    // Built once, on the first call, so the reference returned stays good until the program ends.
    static const ToolManual manual{
        "ovplist reads property lists in XML, in the binary form and in the JSON that ovplist json\n"
        "writes, and - as standard input. A binary list may share one object among many places; the\n"
        "commands that meet it at every place refuse a list whose shared objects expand past 1 GiB\n"
        "unless --max-expansion says more.",
        {
            ManualSection{"Exit status",
                          "",
                          {{"0", "done"},
                           {"1", "a file failed: it did not read, or lint found it damaged, or get found no value"},
                           {"2", "usage error"}}},
        },
        {
            {"lint", "Check every library file of a folder:\n\n    ovplist lint ~/Music/Melvano/*.xml"},
            {"json", "A list as indented JSON:\n\n    ovplist json --pretty Library.xml"},
            {"convert",
             "A binary copy of a library, and back to XML from standard input:\n\n"
             "    ovplist convert Library.xml -o Library.bplist --format binary\n"
             "    cat Library.bplist | ovplist convert - -o Library.xml"},
            {"get", "The name of the third playlist:\n\n    ovplist get Library.xml \"Playlists[3].Name\""},
            {"stats", "The counts as JSON:\n\n    ovplist stats --json Library.xml"},
        },
        {},
    };
    return manual;
}

}  // namespace ov::app
