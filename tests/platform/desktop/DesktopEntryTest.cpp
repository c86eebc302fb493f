//===- DesktopEntryTest.cpp - finding applications among desktop entries ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestFiles.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/Workspace.h"
#include "platform/services/Preferences.h"

namespace {

/// XDG folders of the test's own; the previous values come back at the end.
class DesktopFolders : public ::testing::Test {
protected:
    // Declared ahead of the three paths below because members are initialised in order and each
    // path is built from this folder.
    ovtest::TempFolder dir{"ovdesktop"};
    std::string home = dir.file("home-data");
    std::string system = dir.file("system-data");
    std::string config = dir.file("config");

    // XDG_CONFIG_DIRS points at a folder that is never created, so the machine's own mimeapps.list
    // cannot supply a handler the test did not write.
    void SetUp() override {
        ::setenv("XDG_DATA_HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_DIRS", system.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", dir.file("no-config-dirs").c_str(), 1);
    }
    void TearDown() override {
        for (const char* v : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) ::unsetenv(v);
    }
    // The folder comes in as an absolute path, but dir.write takes a name relative to the
    // temporary folder, so the prefix and its slash are cut off: "<dir>/home-data" becomes
    // "home-data/applications/m.desktop". The folder must therefore lie inside dir.
    void entry(const std::string& folder, const std::string& file, const std::string& body) {
        dir.write(folder.substr(dir.path().size() + 1) + "/applications/" + file, "[Desktop Entry]\n" + body);
    }
};

}  // namespace

// Every case looks for the same name, Melvano, so the rows differ in which entries exist and which
// of them count. The expected value is the ID, which is the path below applications/ with slashes
// turned into dashes: org/m.desktop is found as org-m.desktop.
TEST_F(DesktopFolders, ApplicationsAreFoundByNameInPrecedenceOrder) {
    const struct {
        const char* name;
        std::vector<std::tuple<bool, std::string, std::string>> entries;  // (home?, file, body)
        // None means that the lookup must find nothing at all.
        std::optional<std::string> foundID;
    } cases[] = {
        {"system entry", {{false, "m.desktop", "Type=Application\nName=Melvano\nExec=melvano\n"}}, "m.desktop"},
        {"home hides the system entry of the same ID",
         {{true, "m.desktop", "Type=Application\nName=Melvano\nHidden=true\nExec=x\n"},
          {false, "m.desktop", "Type=Application\nName=Melvano\nExec=melvano\n"}},
         std::nullopt},
        {"a translated name does not count",
         {{false, "m.desktop", "Type=Application\nName=Other\nName[de]=Melvano\nExec=x\n"}},
         std::nullopt},
        {"not an application", {{false, "m.desktop", "Type=Link\nName=Melvano\nURL=x\n"}}, std::nullopt},
        {"TryExec not found",
         {{false, "m.desktop", "Type=Application\nName=Melvano\nTryExec=/no/such\nExec=x\n"}},
         std::nullopt},
        {"TryExec found in PATH",
         {{false, "m.desktop", "Type=Application\nName=Melvano\nTryExec=sh\nExec=x\n"}},
         "m.desktop"},
        {"subfolders give the ID",
         {{false, "org/m.desktop", "Type=Application\nName=Melvano\nExec=x\n"}},
         "org-m.desktop"},
        {"other groups are not read",
         {{false, "m.desktop", "Name=Other\n[Desktop Action x]\nName=Melvano\nExec=x\n"}},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are emptied for each case. Otherwise the Hidden=true entry that the second
        // case puts in the home folder would still hide m.desktop when a later case, such as the
        // one with TryExec=sh, expects to find it.
        std::filesystem::remove_all(home);
        std::filesystem::remove_all(system);
        for (const auto& [inHome, file, body] : c.entries) entry(inHome ? home : system, file, body);
        const auto found = ov::platform::findApplicationNamed("Melvano");
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.foundID);
    }
}

// Two entries carry the name Melvano, and their Exec values tell which one was chosen: "named" for
// the one the registry points to, "found" for the one in the applications folder.
TEST_F(DesktopFolders, TheRegistryMayNameTheDesktopEntry) {
    entry(system, "found.desktop", "Type=Application\nName=Melvano\nExec=found\n");
    const std::string named =
        dir.write("elsewhere/named.desktop", "[Desktop Entry]\nType=Application\nName=Melvano\nExec=named\n");
    ov::platform::PreferencesStore::standard().setFolder(dir.file("prefs"));
    std::filesystem::create_directories(dir.file("prefs"));
    // The key "Desktop Entry" holds the full path of a file outside the XDG folders, which a
    // search of those folders could not reach.
    dir.write("prefs/applications.plist",
              "<plist><dict><key>mlvh</key><dict><key>Path</key><string>/opt/Melvano</string>"
              "<key>Name</key><string>Melvano</string><key>Desktop Entry</key><string>" +
                  named + "</string></dict></dict></plist>");
    auto entryFound = ov::platform::DesktopWorkspace::applicationEntry("Melvano");
    ASSERT_TRUE(entryFound);
    EXPECT_EQ(entryFound->exec, "named");
    // The ID is the bare file name here, with nothing of the folder "elsewhere" in it.
    EXPECT_EQ(entryFound->id, "named.desktop");
    // With the registry file gone, the same call has to fall back to the search by name, so the
    // first answer must not be remembered.
    std::filesystem::remove(dir.file("prefs/applications.plist"));
    entryFound = ov::platform::DesktopWorkspace::applicationEntry("Melvano");
    ASSERT_TRUE(entryFound);
    EXPECT_EQ(entryFound->exec, "found");
    // The store is shared by the whole process, while the prefs folder goes away with this test.
    ov::platform::PreferencesStore::standard().setFolder(ov::platform::PreferencesStore::defaultFolder());
}

// At first there is no mimeapps.list, so the entry whose MimeType lists the type is the answer.
TEST_F(DesktopFolders, TheFolderHandlerComesFromMimeappsThenFromMimeTypes) {
    entry(system, "files.desktop", "Type=Application\nName=Files\nExec=files %U\nMimeType=inode/directory;\n");
    entry(system, "other.desktop", "Type=Application\nName=Other\nExec=other %U\n");
    auto handler = ov::platform::defaultApplicationForType("inode/directory");
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->id, "files.desktop");
    // The list now takes precedence over files.desktop. Its first ID has no entry and is passed
    // over; the second is taken although other.desktop declares no MimeType.
    dir.write("config/mimeapps.list", "[Default Applications]\ninode/directory=missing.desktop;other.desktop;\n");
    handler = ov::platform::defaultApplicationForType("inode/directory");
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->id, "other.desktop");
    EXPECT_FALSE(ov::platform::defaultApplicationForType("audio/x-none"));
}

// The bus name is the ID without ".desktop". For the object path the dots become slashes and the
// dash an underscore, since D-Bus allows no dash in a path element.
TEST(DesktopEntryNames, ActivatableEntriesMapToBusNamesAndPaths) {
    ov::platform::DesktopEntry e;
    e.id = "org.example.Mel-vano.desktop";
    EXPECT_EQ(ov::platform::applicationBusName(e), "org.example.Mel-vano");
    EXPECT_EQ(ov::platform::applicationObjectPath(e), "/org/example/Mel_vano");
}

// LANGUAGE is a list that goes before LANG: with "de:fr" there is no German name, so French is
// used despite en_US. An empty LANGUAGE leaves the choice to LANG. The country is dropped when no
// name has it (fr_FR gives fr), but a modifier has to match: sr_RS without @latin does not get the
// sr@latin name.
TEST_F(DesktopFolders, TheNameIsTranslatedForTheUsersLanguage) {
    entry(home, "m.desktop",
          "Type=Application\nName=Melvano\nName[fr]=Melvano FR\nName[fr_CA]=Melvano CA\nName[sr@latin]=Melvano SR\n"
          "Terminal=true\nExec=melvano %c\n");
    const struct {
        const char *language, *lang, *expected;
    } cases[] = {
        {"", "", "Melvano"},
        {"", "fr_FR.UTF-8", "Melvano FR"},
        {"", "fr_CA.UTF-8", "Melvano CA"},
        {"de:fr", "en_US", "Melvano FR"},
        {"", "sr_RS.UTF-8@latin", "Melvano SR"},
        {"", "sr_RS.UTF-8", "Melvano"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "|" + c.lang);
        ::setenv("LANGUAGE", c.language, 1);
        ::setenv("LANG", c.lang, 1);
        // Read again for each case, after the variables are set, as the language is applied while
        // the entry is read.
        const auto found = ov::platform::readDesktopEntry(home + "/applications/m.desktop");
        ASSERT_TRUE(found);
        EXPECT_EQ(found->localizedName, c.expected);
        // The untranslated name stays the same in every language, so a lookup by name does not
        // depend on the user's locale.
        EXPECT_EQ(found->name, "Melvano");
        EXPECT_TRUE(found->terminal);
    }
    ::unsetenv("LANGUAGE");
    ::unsetenv("LANG");
}
