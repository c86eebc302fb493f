//===- LocalizationTest.cpp - the user's languages from the environment ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestFiles.h"
#include "platform/desktop/Localization.h"

// Checks how language lists are derived from LANGUAGE, LC_ALL, LC_MESSAGES and LANG, and how a
// bundle's localized file is picked from such a list. The two environment tests set all four
// variables for each case and unset them at the end, so they change state of the whole process.
TEST(Localization, LanguagesComeFromTheEnvironmentAsGettextReadsIt) {
    // LC_ALL outranks LC_MESSAGES, which outranks LANG; an empty value counts as unset. "de:fr"
    // with en_US.UTF-8 gives de, fr, then en_US and en, the encoding dropped. LC_ALL=C silences
    // even LANGUAGE, and en_GB:en with en_GB.UTF-8 lists no language twice.
    const struct {
        const char *language, *all, *messages, *lang;
        std::vector<std::string> expected;
    } cases[] = {
        {"", "", "", "", {}},
        {"", "", "", "de_DE.UTF-8", {"de_DE", "de"}},
        {"", "", "fr_CA.UTF-8@x", "de_DE.UTF-8", {"fr_CA", "fr"}},
        {"", "pt_BR", "fr_CA", "de_DE", {"pt_BR", "pt"}},
        {"de:fr", "", "", "en_US.UTF-8", {"de", "fr", "en_US", "en"}},
        {"de", "C", "", "en_US", {}},
        {"de", "", "", "", {}},  // no locale at all is the C locale
        {"en_GB:en", "", "", "en_GB.UTF-8", {"en_GB", "en"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "|" + c.all + "|" + c.messages + "|" + c.lang);
        ::setenv("LANGUAGE", c.language, 1);
        ::setenv("LC_ALL", c.all, 1);
        ::setenv("LC_MESSAGES", c.messages, 1);
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(ov::platform::preferredLanguages(), c.expected);
    }
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(v);
}

TEST(Localization, TheFirstLanguageTheBundleHasWinsElseTheBaseTable) {
    ovtest::TempFolder dir("ovl10n");
    dir.write("B.bundle/Resources/Localizable.plist", "base");
    dir.write("B.bundle/Resources/de.lproj/Localizable.plist", "de");
    // The bundle is opened after its files are written, and must exist before it is dereferenced
    // below.
    auto bundle = ov::platform::Bundle::atPath(dir.file("B.bundle"));
    ASSERT_TRUE(bundle);
    const std::string resources = dir.file("B.bundle/Resources");
    // fr has no folder here, so the search moves on to de.
    EXPECT_EQ(ov::platform::pathForLocalizedResource(*bundle, "Localizable", "plist", {"fr", "de"}),
              resources + "/de.lproj/Localizable.plist");
    EXPECT_EQ(ov::platform::pathForLocalizedResource(*bundle, "Localizable", "plist", {"fr"}),
              resources + "/Localizable.plist");
    // A language name with path parts in it selects no folder; the base table is returned.
    EXPECT_EQ(ov::platform::pathForLocalizedResource(*bundle, "Localizable", "plist", {"../B.bundle/Resources/de"}),
              resources + "/Localizable.plist");
    EXPECT_FALSE(ov::platform::pathForLocalizedResource(*bundle, "Missing", "plist", {"de"}));
}

// LANGUAGE replaces the locale here instead of preceding it: fr_CA:de with pt_BR.UTF-8@x yields
// fr_CA, fr, de and no pt. Three optional parts give 2 × 2 × 2 = 8 names for sr_RS.UTF-8@latin;
// the encoding is dropped first, then the territory, and the modifier last.
TEST(Localization, DesktopEntriesTakeTranslationsInGLibsOrder) {
    // Checked against GLib.get_language_names() (less its final "C").
    const struct {
        const char *language, *all, *messages, *lang;
        std::vector<std::string> expected;
    } cases[] = {
        {"", "", "", "", {}},
        {"fr", "", "", "C", {"fr"}},  // unlike gettext, $LANGUAGE counts under the C locale
        {"fr_CA:de", "pt_BR.UTF-8@x", "", "", {"fr_CA", "fr", "de"}},
        {"", "", "sv_SE", "de", {"sv_SE", "sv"}},
        {"",
         "",
         "",
         "sr_RS.UTF-8@latin",
         {"sr_RS.UTF-8@latin", "sr_RS@latin", "sr.UTF-8@latin", "sr@latin", "sr_RS.UTF-8", "sr_RS", "sr.UTF-8", "sr"}},
        {"", "C.UTF-8", "", "de_DE", {}},
        {"", "POSIX", "", "de_DE", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "|" + c.all + "|" + c.messages + "|" + c.lang);
        ::setenv("LANGUAGE", c.language, 1);
        ::setenv("LC_ALL", c.all, 1);
        ::setenv("LC_MESSAGES", c.messages, 1);
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(ov::platform::desktopLanguageNames(), c.expected);
    }
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(v);
}
