//===- DesktopExecTest.cpp - Exec lines to argument vectors, as desktop entries define them ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/desktop/DesktopExec.h"
#include "platform/desktop/KeyFile.h"

using ov::platform::DesktopEntry;
using ov::platform::execArguments;
using ov::platform::unescapeKeyFileValue;

namespace {

using Argv = std::vector<std::string>;
using Commands = std::vector<Argv>;

// A file name with a quote, a blank, a dollar sign and a semicolon: one argument always.
const std::string kOddFile = "/music/It's a $5; \"deal\".m4a";
// Holds both forms of command substitution, double quotes and backslashes, but no single quote.
// Inside single quotes a shell takes all of it literally, so the expected text is the name with
// one quote at either end.
const std::string kHostile = "/music/$(touch PWN) `id` \\\"x\\\".m4a";

// One row: an Exec line, the files to open, and the argument vectors that must come out, one
// vector for each process to start.
struct ExecCase {
    const char* name;
    const char* line;  // as written in the file (key file escapes still in)
    std::vector<std::string> files;
    // An invalid entry differs from a command with no arguments: the first has no vectors, the
    // second has one that holds just the program.
    std::optional<Commands> expected;  // none: the entry is invalid
};

// Two layers of escapes come off in turn. In "quoted escapes" the file has \\" inside the quotes;
// the key file layer makes it \", and the Exec quoting makes it a plain quote. Within the shell's
// single quotes a file is written as: close the quote, the quoted name, open it again. That is why
// three quotes stand in a row at both ends. Within its double quotes the special characters get a
// backslash instead. After a lone shell backslash the code is refused, because that backslash
// would make the added opening quote an ordinary character.
const ExecCase kCases[] = {
    {"plain words", "melvano --new-window", {}, Commands{{"melvano", "--new-window"}}},
    {"blanks collapse", "melvano   a\tb", {}, Commands{{"melvano", "a", "b"}}},
    {"quoted blank", "\"/opt/Mel vano/bin/melvano\" x", {}, Commands{{"/opt/Mel vano/bin/melvano", "x"}}},
    {"quoted escapes", R"(sh -c "echo \\"hi\\" \\`x\\` \\\\")", {}, Commands{{"sh", "-c", "echo \"hi\" `x` \\"}}},
    {"escaped dollar in quotes", R"(prog "\\$HOME")", {}, Commands{{"prog", "$HOME"}}},
    {"percent sign", "prog 100%%", {}, Commands{{"prog", "100%"}}},
    {"percent sign in quotes", "prog \"%%f\"", {}, Commands{{"prog", "%f"}}},
    {"an empty quoted argument stays", "prog --title \"\" x", {}, Commands{{"prog", "--title", "", "x"}}},
    {"quotes that join", "prog a\"\"b \"\"\"\"", {}, Commands{{"prog", "ab", ""}}},
    // The key file's escapes are undone first: \s is a blank, which then separates.
    {"key file blank escape", R"(prog a\sb "c\sd")", {}, Commands{{"prog", "a", "b", "c d"}}},
    {"%f takes one file", "melvano %f", {kOddFile}, Commands{{"melvano", kOddFile}}},
    {"%f without files vanishes", "melvano %f", {}, Commands{{"melvano"}}},
    {"a quoted %f without files is an empty argument", "melvano \"%f\"", {}, Commands{{"melvano", ""}}},
    {"%f inside a word", "melvano --file=%f", {kOddFile}, Commands{{"melvano", "--file=" + kOddFile}}},
    {"%f with two files: two processes",
     "melvano %f",
     {"/a", "/b c"},
     Commands{{"melvano", "/a"}, {"melvano", "/b c"}}},
    {"%u with two files: two processes",
     "melvano %u",
     {"/a", "/b c"},
     Commands{{"melvano", "file:///a"}, {"melvano", "file:///b%20c"}}},
    {"%F takes every file", "melvano %F", {"/a b", "/c"}, Commands{{"melvano", "/a b", "/c"}}},
    {"%u is a file URI",
     "melvano %u",
     {kOddFile},
     Commands{{"melvano", "file:///music/It%27s%20a%20%245%3B%20%22deal%22.m4a"}}},
    {"%U", "melvano %U", {"/a b"}, Commands{{"melvano", "file:///a%20b"}}},
    {"%i with an icon", "melvano %i", {}, Commands{{"melvano", "--icon", "melvano-icon"}}},
    {"%c and %k",
     "melvano --name %c --from %k",
     {},
     Commands{{"melvano", "--name", "Mélvano", "--from", "/apps/m.desktop"}}},
    {"deprecated codes are dropped", "melvano %d %D %n %N %v %m %f", {"/x"}, Commands{{"melvano", "/x"}}},
    {"no file code: each file is appended",
     "melvano --play",
     {kOddFile, "/b"},
     Commands{{"melvano", "--play", kOddFile}, {"melvano", "--play", "/b"}}},
    // Codes inside quotes are quoted for the shell the quotes are meant for.
    {"quoted %f under sh -c",
     R"(sh -c "player %f")",
     {kHostile},
     Commands{{"sh", "-c", "player '/music/$(touch PWN) `id` \\\"x\\\".m4a'"}}},
    {"a code beside the quotes is quoted too",
     R"(sh -c "player "%f)",
     {kHostile},
     Commands{{"sh", "-c", "player '/music/$(touch PWN) `id` \\\"x\\\".m4a'"}}},
    {"quoted %f with a single quote",
     R"(sh -c "player %f")",
     {kOddFile},
     Commands{{"sh", "-c", "player '/music/It'\\''s a $5; \"deal\".m4a'"}}},
    {"quoted %f inside the shell's single quotes",
     R"(sh -c "player '%f'")",
     {"/a'b $x"},
     Commands{{"sh", "-c", "player '''/a'\\''b $x'''"}}},
    {"quoted %f inside the shell's double quotes",
     R"(sh -c "player \\"%f\\"")",
     {"/a\"b $x `y` \\z"},
     Commands{{"sh", "-c", "player \"/a\\\"b \\$x \\`y\\` \\\\z\""}}},
    {"quoted %F: each file quoted",
     R"(sh -c "player %F")",
     {"/a b", "/c'd"},
     Commands{{"sh", "-c", "player '/a b' '/c'\\''d' "}}},
    {"quoted %c and %i", R"(prog "%c" "%i")", {}, Commands{{"prog", "'Mélvano'", "--icon 'melvano-icon'"}}},
    {"quoted %f after a backslash", R"(sh -c "player \\\\%f")", {"/a"}, std::nullopt},
    {"unknown field code", "melvano %z", {}, std::nullopt},
    {"%F inside a word", "melvano --files=%F", {"/x"}, std::nullopt},
    {"lone percent at the end", "melvano %", {}, std::nullopt},
    {"unterminated quote", "melvano \"abc", {}, std::nullopt},
    {"empty line", "   ", {}, std::nullopt},
    {"only codes that vanish", "%f", {}, std::nullopt},
};

}  // namespace

// The entry's two names differ by an accent, so the rows with %c show that the translated name is
// the one passed on. The path feeds %k and the icon feeds %i, which outside quotes becomes two
// arguments.
TEST(DesktopExec, LinesBecomeArgumentVectors) {
    for (const ExecCase& c : kCases) {
        SCOPED_TRACE(c.name);
        DesktopEntry entry;
        entry.path = "/apps/m.desktop";
        entry.name = "Melvano";
        entry.localizedName = "Mélvano";
        entry.icon = "melvano-icon";
        // Takes off the key file layer by hand, since no file is read here; execArguments expects
        // the value after that step.
        entry.exec = unescapeKeyFileValue(c.line);
        // Appending matters only for lines without a file code: "melvano --play" with two files
        // gives two commands, each ending in one of the files.
        const auto result = execArguments(entry, c.files, /*appendFiles=*/true);
        if (c.expected) {
            ASSERT_TRUE(result) << result.message();
            EXPECT_EQ(result->commands, *c.expected);
        } else {
            // A refusal has to carry a message as well, so that a caller has something to report.
            ASSERT_FALSE(result);
            EXPECT_FALSE(result.message().empty());
        }
    }
}

// Neither call has a file code in its line, so whatever follows the program name could only come
// from appending.
TEST(DesktopExec, LaunchingWithoutFilesAppendsNothing) {
    DesktopEntry entry;
    entry.exec = "melvano";
    // No files still means one process, not none: the application is simply started.
    EXPECT_EQ(execArguments(entry, {}, true)->commands, (Commands{{"melvano"}}));
    // With appending off, a file that the line has no code for is left out and the command is
    // otherwise unchanged.
    EXPECT_EQ(execArguments(entry, {"/x"}, false)->commands, (Commands{{"melvano"}}));
}
