//===- DesktopExecTest.cpp - Exec lines to argument vectors, as desktop entries define them ---*- C++ -*-===//
#include <gtest/gtest.h>

#include "platform/DesktopExec.h"
#include "platform/KeyFile.h"

using ov::platform::DesktopEntry;
using ov::platform::execArguments;
using ov::platform::unescapeKeyFileValue;

namespace {

using Argv = std::vector<std::string>;

// A file name with a quote, a blank, a dollar sign and a semicolon: one argument always.
const std::string kOddFile = "/music/It's a $5; \"deal\".m4a";

// Each row follows one Exec line through both stages: the test undoes the key file escapes, then
// execArguments splits the words, takes the quotes away and fills in the field codes. The expected
// vector is optional, so a refused line is told apart from a vector that merely holds nothing.
struct ExecCase {
    const char* name;
    const char* line;  // as written in the file (key file escapes still in)
    std::vector<std::string> files;
    std::optional<Argv> expected;  // none: the entry is invalid
};

// The raw string rows carry two layers of escapes. In the quoted echo row, two backslashes before
// a quote become one in the key file layer, and the quoting layer then turns backslash and quote
// into a plain quote. The four backslashes at its end shrink to two and then to one.
const ExecCase kCases[] = {
    {"plain words", "melvano --new-window", {}, Argv{"melvano", "--new-window"}},
    {"blanks collapse", "melvano   a\tb", {}, Argv{"melvano", "a", "b"}},
    {"quoted blank", "\"/opt/Mel vano/bin/melvano\" x", {}, Argv{"/opt/Mel vano/bin/melvano", "x"}},
    {"quoted escapes", R"(sh -c "echo \\"hi\\" \\`x\\` \\\\")", {}, Argv{"sh", "-c", "echo \"hi\" `x` \\"}},
    {"escaped dollar in quotes", R"(prog "\\$HOME")", {}, Argv{"prog", "$HOME"}},
    {"percent sign", "prog 100%%", {}, Argv{"prog", "100%"}},
    {"percent sign in quotes", "prog \"%%f\"", {}, Argv{"prog", "%f"}},
    // The key file's escapes are undone first: \s is a blank, which then separates.
    {"key file blank escape", R"(prog a\sb "c\sd")", {}, Argv{"prog", "a", "b", "c d"}},
    {"%f takes one file", "melvano %f", {kOddFile}, Argv{"melvano", kOddFile}},
    {"%f without files vanishes", "melvano %f", {}, Argv{"melvano"}},
    {"%f inside a word", "melvano --file=%f", {kOddFile}, Argv{"melvano", "--file=" + kOddFile}},
    {"%F takes every file", "melvano %F", {"/a b", "/c"}, Argv{"melvano", "/a b", "/c"}},
    {"%u is a file URI",
     "melvano %u",
     {kOddFile},
     Argv{"melvano", "file:///music/It%27s%20a%20%245%3B%20%22deal%22.m4a"}},
    {"%U", "melvano %U", {"/a b"}, Argv{"melvano", "file:///a%20b"}},
    {"%i with an icon", "melvano %i", {}, Argv{"melvano", "--icon", "melvano-icon"}},
    {"%c and %k", "melvano --name %c --from %k", {}, Argv{"melvano", "--name", "Melvano", "--from", "/apps/m.desktop"}},
    {"deprecated codes are dropped", "melvano %d %D %n %N %v %m %f", {"/x"}, Argv{"melvano", "/x"}},
    {"no file code: the file is appended", "melvano --play", {kOddFile}, Argv{"melvano", "--play", kOddFile}},
    {"unknown field code", "melvano %z", {}, std::nullopt},
    {"%F inside a word", "melvano --files=%F", {"/x"}, std::nullopt},
    {"lone percent at the end", "melvano %", {}, std::nullopt},
    {"unterminated quote", "melvano \"abc", {}, std::nullopt},
    {"empty line", "   ", {}, std::nullopt},
    {"only codes that vanish", "%f", {}, std::nullopt},
};

}  // namespace

// Path, name and icon are the same for every row, which gives %k, %c and %i fixed values to expand
// to.
TEST(DesktopExec, LinesBecomeArgumentVectors) {
    for (const ExecCase& c : kCases) {
        SCOPED_TRACE(c.name);
        DesktopEntry entry;
        entry.path = "/apps/m.desktop";
        entry.name = "Melvano";
        entry.icon = "melvano-icon";
        // The entry holds its line already unescaped, so execArguments has only the quoting layer
        // left to undo. With the raw line, the doubled backslashes of the quoted rows would still
        // be there.
        entry.exec = unescapeKeyFileValue(c.line);
        // Appending is allowed for all rows but shows only where the line has no file code:
        // "--play" gains the file at its end, while "%f" with one file still yields it once.
        const auto result = execArguments(entry, c.files, /*appendFiles=*/true);
        EXPECT_EQ(result.argv, c.expected) << result.error;
        if (!c.expected) {
            // A refused line must also say why, so a missing vector with an empty error text
            // fails.
            EXPECT_FALSE(result.error.empty());
        }
    }
}

// There are two ways to append nothing: no files although appending is allowed, and a file
// although it is not. The entry needs no path, name or icon here because its line has no field
// codes.
TEST(DesktopExec, LaunchingWithoutFilesAppendsNothing) {
    DesktopEntry entry;
    entry.exec = "melvano";
    EXPECT_EQ(execArguments(entry, {}, true).argv, (Argv{"melvano"}));
    EXPECT_EQ(execArguments(entry, {"/x"}, false).argv, (Argv{"melvano"}));
}
