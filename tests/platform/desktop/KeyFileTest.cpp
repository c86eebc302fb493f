//===- KeyFileTest.cpp - key files: groups, keys and value escapes ---*- C++ -*-===//
#include "platform/desktop/KeyFile.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Runs a table of small key files through forEachKeyFileEntry, asking for the group "Thumbnailer
// Entry", and compares the collected pairs, in order, and the returned flag with each case.
struct KeyFileCase {
    const char* name;
    std::string_view text;
    bool found;
    Entries entries;
};

const KeyFileCase kKeyFileCases[] = {
    {"keys of the group only",
     "[Other]\nA=1\n[Thumbnailer Entry]\nExec=t %i\nMimeType=a;b;\n[Next]\nB=2\n",
     true,
     {{"Exec", "t %i"}, {"MimeType", "a;b;"}}},
    {"blanks around = and CRLF", "[Thumbnailer Entry]\r\n  Exec  =  t %o  \r\n", true, {{"Exec", "t %o"}}},
    {"comments and lines without =",
     "# [Thumbnailer Entry]\n[Thumbnailer Entry]\n# Exec=no\nnoise\nTryExec=t\n",
     true,
     {{"TryExec", "t"}}},
    {"escapes are undone",
     "[Thumbnailer Entry]\nExec=a\\sb\\\\c \\\"d\\\"\\t\n",
     true,
     {{"Exec", "a b\\c \\\"d\\\"\t"}}},
    {"a group named like a prefix", "[Thumbnailer Entry Two]\nExec=x\n", false, {}},
    {"no group", "Exec=x\n", false, {}},
};

}  // namespace

TEST(KeyFile, GroupsKeysAndEscapes) {
    for (const KeyFileCase& c : kKeyFileCases) {
        SCOPED_TRACE(c.name);
        Entries seen;
        const bool found = ov::platform::forEachKeyFileEntry(
            c.text, "Thumbnailer Entry",
            [&](std::string_view key, const std::string& value) { seen.emplace_back(key, value); });
        // Checked apart from the entries, since an empty list alone would not show whether the
        // group was there.
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(seen, c.entries);
    }
}
