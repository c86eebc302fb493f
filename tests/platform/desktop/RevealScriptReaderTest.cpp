//===- RevealScriptReaderTest.cpp - the runner reads the two scripts whole and nothing else ---*- C++ -*-===//
#include <gtest/gtest.h>

#include "host/OVRevealScriptReader.h"
#include "ui/MelvanoRevealScripts.h"

namespace {

// Checks that parseRevealScript recovers the IDs from the texts that playlistRevealScript and
// trackRevealScript produce, and gives no request for close variations of them. Most refused cases
// start from a valid script and change one spot through replaced, which swaps the first match only
// and hands the text back unchanged when there is none. A row whose pattern does not occur in its
// script would therefore stay a valid script and fail its expectation, not pass by accident.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace

TEST(ScriptForms, TheTwoScriptsAreReadBack) {
    // A playlist script names no track, so the request's second member must be empty, not an empty
    // string.
    EXPECT_EQ(parseRevealScript(ov::ui::playlistRevealScript("7051")), (OVRevealRequest{"7051", std::nullopt}));
    EXPECT_EQ(parseRevealScript(ov::ui::playlistRevealScript("-3")), (OVRevealRequest{"-3", std::nullopt}));
    // Nineteen digits are accepted here and twenty are refused below. The persistent ID must come
    // back in the letter case it was given.
    EXPECT_EQ(parseRevealScript(ov::ui::trackRevealScript("1234567890123456789", "abcDEF0123456789")),
              (OVRevealRequest{"1234567890123456789", std::string("abcDEF0123456789")}));
}

TEST(ScriptForms, EveryOtherTextIsRefused) {
    const std::string playlist = ov::ui::playlistRevealScript("12");
    const std::string track = ov::ui::trackRevealScript("12", "ABCDEF0123456789");
    // Rows that use replaced alter only the first occurrence, so the carriage return row changes a
    // single line end. The NUL row builds its byte with a count, because a plain literal would end
    // at it.
    const struct {
        const char* name;
        std::string script;
    } cases[] = {
        {"empty", ""},
        {"a statement after the playlist", playlist + "\nbeep"},
        {"a statement after the track", track + "\n run shell command \"x\""},
        {"a line feed at the end", playlist + "\n"},
        {"carriage returns", replaced(playlist, "\n", "\r\n")},
        {"a statement inside", replaced(playlist, " activate \n", " activate \n beep\n")},
        {"the playlist form's first line on the track form", replaced(track, "\"Melvano\"\n", "\"Melvano\" \n")},
        {"the track form's first line on the playlist form", replaced(playlist, "\"Melvano\" \n", "\"Melvano\"\n")},
        {"another application", replaced(playlist, "Melvano", "Navra")},
        {"a playlist ID with a statement", replaced(playlist, "id 12", "id 12\n beep")},
        {"a playlist ID with a blank", replaced(playlist, "id 12", "id 1 2")},
        {"a playlist ID of 20 digits", replaced(playlist, "id 12", "id 12345678901234567890")},
        {"a playlist ID in letters", replaced(playlist, "id 12", "id twelve")},
        {"no playlist ID", replaced(playlist, "id 12", "id ")},
        {"a persistent ID closing the quote", replaced(track, "ABCDEF0123456789", "X\") & (beep")},
        {"a persistent ID of 17 digits", replaced(track, "ABCDEF0123456789", "ABCDEF01234567890")},
        {"an empty persistent ID", replaced(track, "ABCDEF0123456789", "")},
        {"a persistent ID that is not hexadecimal", replaced(track, "ABCDEF0123456789", "GHIJ")},
        {"a missing blank", replaced(playlist, " activate \n", "activate \n")},
        {"a NUL byte", playlist + std::string(1, '\0')},
        {"the script twice", playlist + "\n" + playlist},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parseRevealScript(c.script));
    }
}
