//===- PreferencesTest.cpp - preferences domains on disk ---*- C++ -*-===//
#include "platform/services/Preferences.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "PlatformTestSupport.h"
#include "platform/plist/PlistReader.h"
#include "platform/system/Files.h"

namespace ov::platform {
namespace {

// Checks a store that keeps each preferences domain in a property list file of its own inside one
// folder. Reads go through a cache that synchronize or a change of folder drops, while a write
// merges one key into the domain's file and refreshes the cache. Tests therefore write files
// behind the store's back to see what is cached, and read them back directly to see what was
// saved. A last group checks how the environment picks the default folder.
class Preferences : public ::testing::Test {
protected:
    test::TempFolder tmp;
    // Must stay below tmp, whose path it is initialised with.
    PreferencesStore store{tmp.path()};

    // Writes straight to disk, past the store, so a domain that is already cached does not notice.
    void writeDomain(std::string_view domain, std::string_view body) {
        tmp.write(std::string(domain) + ".plist", test::xmlPlist(body));
    }
};

TEST_F(Preferences, DomainsThatAreNotDictionariesAreEmpty) {
    struct Case {
        const char* what;
        std::optional<std::string> file;
    } cases[] = {
        {"missing file", std::nullopt},
        {"malformed file", std::string("<plist><dict><key>k</key>")},
        {"not a dictionary", test::xmlPlist("<array><string>k</string></array>")},
        {"empty file", std::string()},
        {"binary garbage", std::string("bplist00\xff\xff", 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The missing file has to be the first case: it writes nothing, and the later ones leave
        // d.plist behind.
        if (c.file) tmp.write("d.plist", *c.file);
        // Without this the first, empty result would stay cached and the other files would not be
        // read at all.
        store.synchronize();
        EXPECT_FALSE(store.valueForKey("k", "d"));
    }
}

TEST_F(Preferences, ReadsAValueAndKeepsItAlive) {
    writeDomain("org.example", "<dict><key>list</key><array><string>one</string></array></dict>");
    plist::Handle list = store.valueForKey("list", "org.example");
    ASSERT_TRUE(list);
    store.setFolder(tmp.file("elsewhere"));  // drops the cache; the handle keeps its document
    EXPECT_EQ(list->at(0).asString(), "one");
    // The domain has no file in the new folder, so a value here would mean that the old cache
    // survived.
    EXPECT_FALSE(store.valueForKey("list", "org.example"));
    EXPECT_EQ(store.pathForDomain("org.example"), tmp.file("elsewhere") + "/org.example.plist");
}

TEST_F(Preferences, CachedUntilSynchronize) {
    writeDomain("d", "<dict><key>k</key><string>old</string></dict>");
    // This read fills the cache; the next write then changes the file underneath it.
    EXPECT_EQ(store.valueForKey("k", "d")->asString(), "old");
    writeDomain("d", "<dict><key>k</key><string>new</string></dict>");
    EXPECT_EQ(store.valueForKey("k", "d")->asString(), "old");
    store.synchronize();
    EXPECT_EQ(store.valueForKey("k", "d")->asString(), "new");
}

TEST_F(Preferences, SetValueForKeyKeepsOtherKeysInOrder) {
    writeDomain("d",
                "<dict><key>a</key><integer>1</integer><key>b</key><string>x</string>"
                "<key>c</key><true/></dict>");
    // Loads the domain first, so that the cache holds the old "x" when the write comes.
    EXPECT_EQ(store.valueForKey("b", "d")->asString(), "x");
    ASSERT_TRUE(store.setValueForKey("b", plist::MutableValue::string("y"), "d"));
    EXPECT_EQ(store.valueForKey("b", "d")->asString(), "y");  // the writer's own cache is refreshed
    ASSERT_TRUE(store.setValueForKey("z", plist::MutableValue::real(0.5), "d"));
    // No value means remove the key.
    ASSERT_TRUE(store.setValueForKey("a", std::nullopt, "d"));

    // Read from disk, not through the store, to see what was saved. From a, b, c: b is replaced in
    // place, z goes to the end and a is removed, which leaves b, c, z.
    const auto file = plist::readFile(store.pathForDomain("d"));
    const plist::Value root = file.root();
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root.keyAt(0), "b");
    EXPECT_EQ(root.keyAt(1), "c");
    EXPECT_EQ(root.keyAt(2), "z");
    EXPECT_EQ(root.valueAt(0).asString(), "y");
    EXPECT_EQ(root.valueAt(1).asBoolean(), true);
    EXPECT_EQ(root.valueAt(2).asReal(), 0.5);
}

TEST_F(Preferences, SetValueForKeyMakesTheFolderAndReplacesABrokenFile) {
    // Neither new nor new/prefs exists yet; the write has to make both.
    store.setFolder(tmp.file("new/prefs"));
    ASSERT_TRUE(store.setValueForKey("k", plist::MutableValue::integer(3), "d"));
    EXPECT_EQ(store.valueForKey("k", "d")->asInteger(), 3);

    // A file that cannot be parsed counts as an empty domain, so the write succeeds and replaces
    // it.
    tmp.write("new/prefs/broken.plist", "<plist><dict>");
    ASSERT_TRUE(store.setValueForKey("k", plist::MutableValue::boolean(false), "broken"));
    EXPECT_EQ(store.valueForKey("k", "broken")->asBoolean(), false);
    // Removing a key from a domain that has no file writes nothing.
    ASSERT_TRUE(store.setValueForKey("k", std::nullopt, "absent"));
    EXPECT_FALSE(fileExists(store.pathForDomain("absent")));
}

// Users keep their preferences in a dotfiles folder and link them in: a write must not
// turn the link into a file of its own.
TEST_F(Preferences, SetValueForKeyWritesThroughASymbolicLink) {
    struct Case {
        const char* what;
        std::string linkTo;  // what the domain's link names
    } cases[] = {
        {"relative link", "real.plist"},
        {"absolute link into another folder", tmp.file("dotfiles/real.plist")},
        {"link to a link", "chain.plist"},
    };
    // Gives the third case two steps: the domain's link names chain.plist, which names real.plist.
    // Relative targets are resolved from the folder that holds the link.
    ASSERT_EQ(::symlink("real.plist", tmp.file("chain.plist").c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file at the end of the links. For "chain.plist" that is real.plist as well.
        const std::string real = c.linkTo.starts_with('/') ? c.linkTo : tmp.file("real.plist");
        // tmp.write takes a name inside the folder, so the folder's path and the slash after it
        // are cut off, leaving for example dotfiles/real.plist. Writing the file afresh also
        // removes the "k" saved by an earlier case.
        tmp.write(real.substr(tmp.path().size() + 1),
                  test::xmlPlist("<dict><key>other</key><string>kept</string></dict>"));
        // Pinned so the check below can tell that the write keeps the permissions of the file it
        // replaces.
        ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
        const std::string link = store.pathForDomain("d");
        // Clears the link of the previous case, as symlink fails on a name that exists. It removes
        // the link and not its target; the first time there is nothing to remove, so the result is
        // ignored.
        std::remove(link.c_str());
        ASSERT_EQ(::symlink(c.linkTo.c_str(), link.c_str()), 0);

        ASSERT_TRUE(store.setValueForKey("k", plist::MutableValue::integer(7), "d"));

        struct stat st {};
        // lstat looks at the link itself, where stat would follow it and miss a link that had
        // become a file.
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        const auto file = plist::readFile(real);
        EXPECT_EQ(file.root().get("other").asString(), "kept");
        EXPECT_EQ(file.root().get("k").asInteger(), 7);
    }
}

TEST_F(Preferences, ApplicationDomain) {
    writeDomain("org.ovbrowse", "<dict><key>MediaBrowserThreadPriorityAudioGrabber</key><real>0.25</real></dict>");
    // The file is there, but until a domain is set the application has none to look in.
    EXPECT_FALSE(store.applicationValueForKey("MediaBrowserThreadPriorityAudioGrabber"));
    store.setApplicationDomain("org.ovbrowse");
    EXPECT_EQ(store.applicationDomain(), "org.ovbrowse");
    EXPECT_EQ(store.applicationValueForKey("MediaBrowserThreadPriorityAudioGrabber")->asReal(), 0.25);
}

TEST(PreferencesFolder, FromTheEnvironment) {
    // The rules in order: OV_PREFERENCES_DIR is used as it stands; otherwise ovpreferences is
    // added to XDG_CONFIG_HOME; otherwise to .config in the home folder. An empty variable counts
    // as unset, and a relative XDG_CONFIG_HOME is passed over.
    struct Case {
        std::optional<std::string> dir, xdg;
        std::string expected;
    } cases[] = {
        {"/prefs/here", "/xdg", "/prefs/here"},
        {std::nullopt, "/xdg", "/xdg/ovpreferences"},
        {"", "/xdg", "/xdg/ovpreferences"},
        {std::nullopt, std::nullopt, "/home/someone/.config/ovpreferences"},
        {std::nullopt, "", "/home/someone/.config/ovpreferences"},
        {std::nullopt, "relative/xdg", "/home/someone/.config/ovpreferences"},
    };
    test::ScopedEnv home("HOME", "/home/someone");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Both variables are given in each pass, even when absent, so that the settings of whoever
        // runs the tests do not decide the result.
        test::ScopedEnv dir("OV_PREFERENCES_DIR", c.dir);
        test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(PreferencesStore::defaultFolder(), c.expected);
    }
}

}  // namespace
}  // namespace ov::platform
