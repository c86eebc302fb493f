//===- MenusTest.cpp - context menus, the open and reveal actions, their scripts ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/OVRevealScriptReader.h"
#include "host/OVConstants.h"
#include "host/OVMediaBrowserUtilities.h"
#include "host/OVMediaManagerContextMenus.h"
#include "platform/desktop/Workspace.h"
#include "platform/services/NotificationCenter.h"
#include "tests/library/LibraryFixtures.h"
#include "ui/MelvanoRevealScripts.h"

using fx::Dict;
using fx::integer;
using fx::text;
using ov::plist::MutableValue;

namespace {

using Events = std::vector<std::string>;

// Turns each call into one line of the shared event list and starts nothing. Because the script
// runner and the notification observer write to the same list, one vector comparison checks both
// what happened and in which order, as in {"notified", "launch Melvano"}.
class RecordingWorkspace final : public ov::platform::Workspace {
public:
    explicit RecordingWorkspace(Events& events) : _events(events) {}
    bool launchApplication(std::string_view name) override {
        _events.push_back("launch " + std::string(name));
        return true;
    }
    bool openFile(const std::string& path, std::string_view application) override {
        _events.push_back("open " + path + " with " + std::string(application));
        return true;
    }
    // The root goes between quotes so that an empty one still shows: revealing t1 gives "select "
    // and its path, then " in ''".
    bool selectFile(const std::string& path, const std::string& root) override {
        _events.push_back("select " + path + " in '" + root + "'");
        return true;
    }

private:
    // The fixture's list, not a copy. The recorder is installed as a process-wide shared object,
    // so it has to be uninstalled before the fixture goes.
    Events& _events;
};

// Keeps the whole script text, blanks and newlines included, so a test that compares events also
// compares the script character by character.
class RecordingRunner final : public OVMediaBrowserUtilities {
public:
    explicit RecordingRunner(Events& events) : _events(events) {}
    bool executeBrindleScript(const std::string& script) override {
        _events.push_back("script " + script);
        return false;  // the plug-in never reads the result
    }

private:
    Events& _events;
};

// The two scripts as the player has always been sent them, written out in full.
const std::string kPlaylistScript12 =
    "tell application \"Melvano\" \n"
    " if (collapsed of browser window 1) is true then \n"
    " set visible of browser window 1 to true \n"
    " end if \n"
    " activate \n"
    " reveal playlist id 12\n"
    "end tell";
// A second copy of the track template, kept apart from ov::ui::trackRevealScript so that the
// plug-in's output is not checked against itself. Its first line has no blank before the newline,
// while the playlist script's has one; comparisons are exact, so that difference must stay. Both
// arguments go in as they are, without escaping.
std::string trackScript(std::string_view playlist, std::string_view persistent) {
    return "tell application \"Melvano\"\n"
           " if (collapsed of browser window 1) is true then \n"
           " set visible of browser window 1 to true \n"
           " end if \n"
           " activate \n"
           " reveal (first track of (playlist id " +
           std::string(playlist) + ") whose persistent ID is \"" + std::string(persistent) + "\")\nend tell";
}

// The playlist ID is a property-list value rather than a string, so that a test can supply one of
// the wrong type. With none the key is left out altogether, which is a different case from a key
// holding empty text.
OVMediaGroupPtr group(const OVTypeIdentifier& kind, std::string_view name, std::optional<MutableValue> playlistID,
                      std::vector<OVMediaObjectPtr> objects = {}) {
    auto g = std::make_shared<OVMediaGroup>(&kind);
    g->setName(std::string(name));
    Dict attributes = Dict()("Name", text(name));
    if (playlistID) attributes(OVMelvanoPlaylistIDKey, *playlistID);
    g->setAttributes(ov::plist::buildHandle(attributes));
    g->setMediaObjects(std::move(objects));
    return g;
}

// An absent persistent ID leaves its key out, and an absent path leaves the object without a URL.
// The two are independent: scripts need the ID, while launching and revealing need the file.
OVMediaObjectPtr track(std::string_view name, std::optional<MutableValue> persistentID,
                       std::optional<std::string> path) {
    auto o = std::make_shared<OVMediaObject>(OVMediaTypeAudio, std::string(name));
    Dict properties = Dict()("Name", text(name));
    if (persistentID) properties(OVMelvanoPersistentIDKey, *persistentID);
    o->setSourceProperties(ov::plist::buildHandle(properties));
    if (path) o->setURL(ov::platform::URL::fileURLWithPath(*path));
    return o;
}

// Members are initialised in the order they are declared, and later ones use earlier ones: the
// folder before the files written in it, the tracks before the groups that hold them. Keep that
// order when adding to the tree.
class Menus : public ::testing::Test {
protected:
    fx::TempDir dir;
    std::shared_ptr<OVMelvanoPlugin> plugin = fx::makePlugin();
    Events events;
    // The token addObserver returns. It is kept because the observer's lambda captures this and
    // must be removed before the fixture is destroyed.
    std::uint64_t observer = 0;

    // The tree: the root holds every track; "First" holds t1; "No ID" and then "Later" hold
    // t2; only the root holds t3.
    std::string t1Path = dir.write("t1.m4a", "x");
    // The only track whose path has a member of its own, since the expected "open" and "select"
    // events have to spell it out.
    OVMediaObjectPtr t1 = track("t1", text("AAAA000000000001"), t1Path);
    OVMediaObjectPtr t2 = track("t2", text("BBBB000000000002"), dir.write("t2.m4a", "x"));
    OVMediaObjectPtr t3 = track("t3", text("CCCC000000000003"), dir.write("t3.m4a", "x"));
    // The groups with an ID have different ones (12, 30 and 1 for the root), so the number in a
    // recorded script tells which group the plug-in chose.
    OVMediaGroupPtr first = group(OVMelvanoPlaylistTypeIdentifier, "First", integer(12), {t1});
    // Holds t2 without having an ID, and comes before "Later" among the root's children. A search
    // for t2 therefore meets this group first, which one of the cases below depends on.
    OVMediaGroupPtr noID = group(OVMelvanoPlaylistTypeIdentifier, "No ID", std::nullopt, {t2});
    OVMediaGroupPtr later = group(OVMelvanoPlaylistTypeIdentifier, "Later", integer(30), {t2});
    OVMediaGroupPtr root = group(OVMelvanoRootGroupTypeIdentifier, "Melvano", integer(1), {t1, t2, t3});

    void SetUp() override {
        ASSERT_TRUE(plugin);
        root->setChildGroups({first, noID, later});
        ov::platform::Workspace::setShared(std::make_shared<RecordingWorkspace>(events));
        OVMediaBrowserUtilities::setShared(std::make_shared<RecordingRunner>(events));
        // The observer adds to the same list as the two recorders, so the tests can require the
        // notification to come before the launch, open, select or script.
        observer = ov::platform::NotificationCenter::defaultCenter().addObserver(
            std::string(OVWillOpenOrRevealInSourceNotification), [this](const ov::platform::Notification& n) {
                // Compares the sender's address with this plug-in, so a notification posted for
                // another object gives a different line and fails the comparison.
                events.push_back(n.sender == plugin.get() ? "notified" : "notified by someone else");
            });
        // The starting version is one that uses scripts. Tests of the launch path call useVersion
        // again with an older one.
        useVersion("8.0");
    }
    // GoogleTest runs this even when an assertion in SetUp failed. The recorders and the observer
    // are process-wide and refer to members of this fixture, so all three are detached here, while
    // those members still exist.
    void TearDown() override {
        ov::platform::NotificationCenter::defaultCenter().removeObserver(observer);
        ov::platform::Workspace::setShared(nullptr);
        OVMediaBrowserUtilities::setShared(nullptr);
    }

    /// Loads a library written by that version (none: no version text), then publishes the
    /// fixture's tree in place of the loaded one.
    void useVersion(std::optional<std::string> version) {
        // Only the version matters in this library; its groups and tracks are displaced by the
        // fixture's tree at the end.
        fx::Library library;
        library.version = std::move(version);
        library.writeTo(dir.file("Library.xml"));
        plugin->setDBasePath(dir.file("Library.xml"));
        // Every call writes to the same path, so the plug-in's date is set back before the load to
        // one earlier than any the file can have.
        plugin->setModificationDate(ov::platform::Timestamp::distantPast());
        (void)fx::runLoad(*plugin);
        // Has to follow the load, which would otherwise put its own root in place of this one.
        plugin->setRootMediaGroup(root);
    }

    // Looks an item up by action, so neither its title nor its position matters. The result refers
    // into the menu: use it within the same expression when the menu is a temporary, as the
    // helpers below do. When nothing matches, the test is marked as failed and a static empty item
    // is returned, so the reference stays valid.
    const ov::platform::MenuItem& item(const ov::platform::MenuPtr& menu, std::string_view action) {
        for (const auto& i : menu->items())
            if (i.action() == action) return i;
        ADD_FAILURE() << "no item " << action;
        static const ov::platform::MenuItem none("", "", "");
        return none;
    }
    // Clears the list, performs the item and hands back just what that action recorded, leaving
    // the list empty. perform() is expected to return true even when the plug-in then declines to
    // act: for a group without an ID this returns no events, yet the expectation holds. True means
    // the action reached its target, not that something was opened.
    Events openGroup(const OVMediaGroupPtr& g) {
        events.clear();
        EXPECT_TRUE(item(plugin->contextMenuForMediaGroup(g), "contextMenuOpen").perform());
        return std::exchange(events, {});
    }
    Events openTrack(const OVMediaObjectPtr& o, const OVMediaGroupPtr& g) {
        events.clear();
        EXPECT_TRUE(item(plugin->contextMenuForMediaObject(o, g), "contextMenuOpen").perform());
        return std::exchange(events, {});
    }
    // No group is passed because the reveal item carries just the object.
    Events reveal(const OVMediaObjectPtr& o) {
        events.clear();
        EXPECT_TRUE(item(plugin->contextMenuForMediaObject(o, nullptr), "contextMenuReveal").perform());
        return std::exchange(events, {});
    }
};

}  // namespace

TEST_F(Menus, GroupMenuTitleDependsOnWhetherTheGroupIsTheRoot) {
    EXPECT_FALSE(plugin->contextMenuForMediaGroup(nullptr));
    // "No ID" is here to show that the title does not depend on the playlist ID: what sets the
    // root apart is its being the root.
    const struct {
        OVMediaGroupPtr group;
        const char* title;
    } cases[] = {{root, "Open Melvano"}, {first, "Open in Melvano"}, {noID, "Open in Melvano"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.group->name());
        const ov::platform::MenuPtr menu = plugin->contextMenuForMediaGroup(c.group);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->title(), "Group Context Menu");
        EXPECT_FALSE(menu->autoenablesItems());
        ASSERT_EQ(menu->items().size(), 1U);
        const auto& open = menu->items()[0];
        EXPECT_EQ(open.title(), c.title);
        EXPECT_EQ(open.action(), "contextMenuOpen");
        EXPECT_EQ(open.keyEquivalent(), "");
        EXPECT_TRUE(open.isEnabled());
        // The plug-in pointer is converted to its MenuTarget base first, so that two pointers of
        // the same type are compared.
        EXPECT_EQ(open.target().get(), static_cast<ov::platform::MenuTarget*>(plugin.get()));
        // any_cast matches the exact stored type, so this also fixes that the item holds an
        // OVMediaGroupPtr and not some other pointer to the group. The comparison after it is by
        // identity.
        const auto* represented = std::any_cast<OVMediaGroupPtr>(&open.representedObject());
        ASSERT_TRUE(represented);
        EXPECT_EQ(*represented, c.group);
    }
}

TEST_F(Menus, ObjectMenuCarriesTheGroupOnlyWhenOneWasGiven) {
    EXPECT_FALSE(plugin->contextMenuForMediaObject(nullptr, first));
    // The second round passes a null group. The menu must be the same, and the null must arrive in
    // the open item unchanged rather than be replaced by a group found elsewhere.
    for (const OVMediaGroupPtr& given : {first, OVMediaGroupPtr{}}) {
        SCOPED_TRACE(given ? "with a group" : "without a group");
        const ov::platform::MenuPtr menu = plugin->contextMenuForMediaObject(t1, given);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->title(), "Object Context Menu");
        EXPECT_FALSE(menu->autoenablesItems());
        ASSERT_EQ(menu->items().size(), 2U);
        const auto& open = menu->items()[0];
        const auto& show = menu->items()[1];
        EXPECT_EQ(open.title(), "Open in Melvano");
        EXPECT_EQ(open.action(), "contextMenuOpen");
        EXPECT_EQ(show.title(), "Show in File Manager");
        EXPECT_EQ(show.action(), "contextMenuReveal");
        for (const auto* i : {&open, &show}) {
            EXPECT_EQ(i->keyEquivalent(), "");
            EXPECT_EQ(i->target().get(), static_cast<ov::platform::MenuTarget*>(plugin.get()));
        }
        // The two items carry different types: open needs the object together with its group,
        // reveal the object alone. A handler that casts to the wrong one gets null.
        const auto* selection = std::any_cast<OVMediaObjectInGroup>(&open.representedObject());
        ASSERT_TRUE(selection);
        EXPECT_EQ(selection->mediaObject, t1);
        EXPECT_EQ(selection->mediaGroup, given);
        const auto* object = std::any_cast<OVMediaObjectPtr>(&show.representedObject());
        ASSERT_TRUE(object);
        EXPECT_EQ(*object, t1);
    }
}

TEST_F(Menus, VersionChoosesBetweenLaunchingAndScripts) {
    const struct {
        std::optional<std::string> version;
        bool script;
    } cases[] = {{.version = "6.0.4", .script = false},      {.version = "6.9", .script = false},
                 {.version = "7.1", .script = false},        {.version = "7.1.9", .script = false},
                 {.version = "7.2", .script = true},         {.version = "7.2.1", .script = true},
                 {.version = "8.0", .script = true},         {.version = "12.9.5.5", .script = true},
                 {.version = "unreadable", .script = false}, {.version = std::nullopt, .script = false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.value_or("no version"));
        useVersion(c.version);
        if (c.script) {
            EXPECT_EQ(openGroup(first), (Events{"notified", "script " + kPlaylistScript12}));
            EXPECT_EQ(openTrack(t1, first), (Events{"notified", "script " + trackScript("12", "AAAA000000000001")}));
        } else {
            EXPECT_EQ(openGroup(first), (Events{"notified", "launch Melvano"}));
            // Launching uses no ID, so a group without one still opens here, whereas with scripts
            // the same group does nothing.
            EXPECT_EQ(openGroup(noID), (Events{"notified", "launch Melvano"}));
            EXPECT_EQ(openTrack(t1, first), (Events{"notified", "open " + t1Path + " with Melvano"}));
        }
    }
}

// The track has a persistent ID but no URL, and the old version opens by file. The empty list also
// shows that the missing file is noticed before the notification is posted.
TEST_F(Menus, LaunchPathWithoutAFileDoesNothing) {
    useVersion("7.1");
    EXPECT_EQ(openTrack(track("no file", text("AB"), std::nullopt), first), Events{});
}

// With t1 and the root given, First is the first child holding the track, so the script says 12.
// With t2, "No ID" is found first and the action stops there, without going on to Later's 30 or
// the root's 1. With t3 no child holds it, so the root's own 1 is used.
TEST_F(Menus, TrackFromTheRootTakesThePlaylistOfTheFirstOtherGroupHoldingIt) {
    const struct {
        const char* name;
        OVMediaObjectPtr object;
        OVMediaGroupPtr given;
        std::optional<std::string> playlist;  // none: nothing happens at all
    } cases[] = {
        {"from the root, in First", t1, root, "12"},
        {"without a group, in First", t1, nullptr, "12"},
        {"first holder has no ID, although a later one and the root have", t2, root, std::nullopt},
        {"only the root holds it", t3, root, "1"},
        {"a group of its own is kept", t1, later, "30"},
        {"a group without an ID searches", t1, noID, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Events seen = openTrack(c.object, c.given);
        if (!c.playlist) {
            EXPECT_EQ(seen, Events{});
            continue;
        }
        // Read back from the track, so each expected script names the persistent ID of the object
        // in that row.
        const std::string persistent(*c.object->textForKey(OVMelvanoPersistentIDKey));
        EXPECT_EQ(seen, (Events{"notified", "script " + trackScript(*c.playlist, persistent)}));
    }
}

// The fixture's version 8.0 applies, so this is the script path, where a playlist ID is required.
TEST_F(Menus, OpeningAGroupWithoutAPlaylistIDDoesNothing) { EXPECT_EQ(openGroup(noID), Events{}); }

TEST_F(Menus, RevealShowsTheFileOrDoesNothing) {
    EXPECT_EQ(reveal(t1), (Events{"notified", "select " + t1Path + " in ''"}));
    // Given an http URL, so that it has a URL but no local file. Together with the track that has
    // no URL at all, it covers both ways of having nothing to select; neither may post the
    // notification.
    auto web = track("stream", text("AB"), std::nullopt);
    web->setURL(ov::platform::URL::parse("http://radio.example/stream"));
    for (const OVMediaObjectPtr& object : {track("no URL", text("AB"), std::nullopt), web}) {
        SCOPED_TRACE(*object->name());
        EXPECT_EQ(reveal(object), Events{});
    }
}

// Covers a represented object of the wrong type and one of the right type that is null; both must
// be ignored without an event.
TEST_F(Menus, ActionsIgnoreItemsTheyDidNotMake) {
    ov::platform::MenuItem stray("x", "contextMenuOpen", "");
    stray.setRepresentedObject(std::string("not a group"));
    plugin->contextMenuOpen(stray);
    plugin->contextMenuReveal(stray);
    stray.setRepresentedObject(OVMediaGroupPtr{});
    plugin->contextMenuOpen(stray);
    // Nothing has cleared the list since SetUp, so this also requires that loading the library
    // recorded nothing.
    EXPECT_EQ(events, Events{});
    // An action name the plug-in does not know returns false, unlike the items it makes, which
    // return true even when they do nothing.
    EXPECT_FALSE(plugin->performMenuAction("somethingElse", stray));
}

// Checks the template functions alone, without a plug-in. Other tests may build an expected script
// from playlistRevealScript because its text is fixed here.
TEST(RevealScripts, TemplatesAreTheExactTexts) {
    EXPECT_EQ(ov::ui::playlistRevealScript("12"), kPlaylistScript12);
    EXPECT_EQ(ov::ui::trackRevealScript("12", "ABCDEF0123456789"),
              "tell application \"Melvano\"\n"
              " if (collapsed of browser window 1) is true then \n"
              " set visible of browser window 1 to true \n"
              " end if \n"
              " activate \n"
              " reveal (first track of (playlist id 12) whose persistent ID is \"ABCDEF0123456789\")\n"
              "end tell");
}

// Values from the library file or the pasteboard either fill a template exactly or stop
// the action before anything is announced.
TEST_F(Menus, OnlySafeIDsReachAScript) {
    // written is the text expected in the script, or none when the action must stop. Integers may
    // be negative, but text may hold digits only, so -3 passes as a number and "-3" does not. Text
    // of 19 digits passes and 20 is refused. A real is refused even when whole, such as 12.0, and
    // so is a boolean.
    const struct {
        const char* name;
        MutableValue value;
        std::optional<std::string> written;
    } playlistIDs[] = {
        {"integer", integer(12), "12"},
        {"negative integer", integer(-3), "-3"},
        {"digits", text("12"), "12"},
        {"19 digits", text("1234567890123456789"), "1234567890123456789"},
        {"a second statement", text("12\n beep"), std::nullopt},
        {"blank inside", text("1 2"), std::nullopt},
        {"real", fx::real(12.0), std::nullopt},
        {"20 digits", text("12345678901234567890"), std::nullopt},
        {"empty", text(""), std::nullopt},
        {"negative text", text("-3"), std::nullopt},
        {"boolean", fx::boolean(true), std::nullopt},
    };
    // An ID must be text: the integer 12 is refused here although it is a valid playlist ID.
    // Sixteen characters pass and seventeen do not. The text X") would end the quoted string and
    // the bracket around it in the track template.
    const struct {
        const char* name;
        std::optional<MutableValue> value;
        bool accepted;
    } persistentIDs[] = {
        {.name = "upper case", .value = text("ABCDEF0123456789"), .accepted = true},
        {.name = "lower case", .value = text("abcdef0123456789"), .accepted = true},
        {.name = "short", .value = text("1F"), .accepted = true},
        {.name = "closing the quote", .value = text("X\")"), .accepted = false},
        {.name = "17 digits", .value = text("ABCDEF01234567890"), .accepted = false},
        {.name = "empty", .value = text(""), .accepted = false},
        {.name = "missing", .value = std::nullopt, .accepted = false},
        {.name = "integer", .value = integer(12), .accepted = false},
    };
    // Each playlist ID is tried alone and then with each persistent ID. Both must be acceptable
    // for a track script, so one bad value is enough to leave the list empty.
    for (const auto& p : playlistIDs) {
        SCOPED_TRACE(std::string("playlist ID: ") + p.name);
        OVMediaGroupPtr g = group(OVMelvanoPlaylistTypeIdentifier, "Injected", p.value);
        if (p.written)
            EXPECT_EQ(openGroup(g), (Events{"notified", "script " + ov::ui::playlistRevealScript(*p.written)}));
        else EXPECT_EQ(openGroup(g), Events{});
        for (const auto& t : persistentIDs) {
            SCOPED_TRACE(std::string("persistent ID: ") + t.name);
            OVMediaObjectPtr object = track("x", t.value, std::nullopt);
            // The track belongs to this group alone and is not in the fixture's tree, so no other
            // group can supply a playlist ID in place of a refused one.
            g->setMediaObjects({object});
            const Events seen = openTrack(object, g);
            if (!p.written || !t.accepted) {
                EXPECT_EQ(seen, Events{});
                continue;
            }
            // Read only after the refused cases have been skipped, since a missing or non-text ID
            // leaves no text to dereference.
            const std::string persistent(*object->textForKey(OVMelvanoPersistentIDKey));
            const std::string script = trackScript(*p.written, persistent);
            EXPECT_EQ(seen, (Events{"notified", "script " + script}));
            // The host's runner accepts what the plug-in writes, and reads the same IDs back.
            EXPECT_EQ(parseRevealScript(script), (OVRevealRequest{*p.written, persistent}));
        }
    }
}

// An empty LANGUAGE counts as unset, so LC_ALL decides; a filled one takes precedence, so "de:en"
// gives German under an English locale. Languages without strings in the bundle end up with the
// English titles.
TEST(MenusLanguage, TitlesFollowTheUsersLanguage) {
    const struct {
        const char* language;  // LANGUAGE
        const char* locale;    // LC_ALL
        const char* reveal;
        const char* open;
    } cases[] = {
        {"", "de_DE.UTF-8", "Im Dateimanager zeigen", "In Melvano öffnen"},
        {"de:en", "en_US.UTF-8", "Im Dateimanager zeigen", "In Melvano öffnen"},
        {"fr", "en_GB.UTF-8", "Show in File Manager", "Open in Melvano"},
        {"de", "C", "Show in File Manager", "Open in Melvano"},    // the C locale ignores LANGUAGE
        {"", "fr_FR", "Show in File Manager", "Open in Melvano"},  // a language the bundle lacks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " / " + c.locale);
        ::setenv("LANGUAGE", c.language, 1);
        ::setenv("LC_ALL", c.locale, 1);
        // Made anew for each case, after the variables are set, so that no strings chosen for an
        // earlier language are carried over.
        auto plugin = fx::makePlugin();
        ASSERT_TRUE(plugin);
        EXPECT_EQ(plugin->localizedString("RevealInNavra"), c.reveal);
        EXPECT_EQ(plugin->localizedString("OpenInMelvano"), c.open);
    }
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_ALL");
}

// An item whose title is missing is left out rather than shown blank or with its key as the title.
// The menu itself is still returned, with its own title, even when it has no items.
TEST(MenusWithoutStrings, NoOpenTitleLeavesTheOpenItemOut) {
    const struct {
        const char* name;
        std::optional<std::string> table;  // Resources/Localizable.plist; none: no table at all
        std::vector<std::string> objectMenu;
    } cases[] = {
        {"no string table", std::nullopt, {}},
        {"a table with only the reveal title",
         "<plist version=\"1.0\"><dict><key>RevealInNavra</key><string>Show</string></dict></plist>",
         {"contextMenuReveal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fx::TempDir bundle;
        // Present in both cases, so that the string table is the one thing that differs between
        // them.
        bundle.write("Resources/SearchOptions.plist", "<plist version=\"1.0\"><dict/></plist>");
        if (c.table) bundle.write("Resources/Localizable.plist", *c.table);
        // Created directly rather than through fx::makePlugin, so that the temporary folder can be
        // given to it as its bundle.
        auto plugin = OVMelvanoPlugin::create();
        ASSERT_TRUE(plugin);
        plugin->setPluginBundle(ov::platform::Bundle::atPath(bundle.path()));
        auto root = std::make_shared<OVMediaGroup>(&OVMelvanoRootGroupTypeIdentifier);
        auto playlist = std::make_shared<OVMediaGroup>(&OVMelvanoPlaylistTypeIdentifier);
        auto song = std::make_shared<OVMediaObject>(OVMediaTypeAudio, "Song");
        root->setChildGroups({playlist});
        plugin->setRootMediaGroup(root);
        // Both groups are tried because their open titles differ; neither title is in the tables
        // used here, so both menus are empty.
        for (const OVMediaGroupPtr& g : {root, playlist}) {
            const ov::platform::MenuPtr menu = plugin->contextMenuForMediaGroup(g);
            ASSERT_TRUE(menu);
            EXPECT_EQ(menu->title(), "Group Context Menu");
            EXPECT_TRUE(menu->items().empty());
        }
        for (const OVMediaGroupPtr& g : {playlist, OVMediaGroupPtr{}}) {
            const ov::platform::MenuPtr menu = plugin->contextMenuForMediaObject(song, g);
            ASSERT_TRUE(menu);
            EXPECT_EQ(menu->title(), "Object Context Menu");
            std::vector<std::string> actions;
            // Collects the actions in menu order, so the comparison fails for an extra item as
            // well as for a missing one.
            for (const auto& i : menu->items()) actions.push_back(i.action());
            EXPECT_EQ(actions, c.objectMenu);
        }
    }
}
