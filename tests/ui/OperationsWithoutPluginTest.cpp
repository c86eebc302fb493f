//===- OperationsWithoutPluginTest.cpp - ui/'s operations over a view, with no plug-in object ---*- C++ -*-===//
//
// This program links ui/, the library model, the host and the platform only: what the
// operations read of a plug-in is the view given here, and it records what was asked.
#include <gtest/gtest.h>

#include "host/OVConstants.h"
#include "host/OVMediaBrowserUtilities.h"
#include "platform/desktop/Workspace.h"
#include "platform/image/Image.h"
#include "platform/services/NotificationCenter.h"
#include "tests/library/LibraryBuilders.h"
#include "ui/ContextMenus.h"
#include "ui/GroupIconNames.h"
#include "ui/PluginIcons.h"

using fx::Dict;
using fx::integer;
using fx::text;

namespace {

using Events = std::vector<std::string>;

// Runs the icon and context menu operations against fakes and checks what they asked for.
// RecordingView answers with fixed data and counts tree walks, while the two recorders and a
// notification observer append to one Events list. OpenOverAView installs them and builds a root
// group and one playlist that share a track; its open() sends a menu item through
// performMenuAction and hands back what was recorded. Because they write to the same list, the
// order of announcement and action is tested too.
OVImagePtr named(std::string name) { return std::make_shared<ov::platform::Image>(std::move(name), nullptr); }
// The view's fakes name each image after the request, so comparing names shows which image was
// asked for; a null image gets a placeholder text.
std::string nameOf(const OVImagePtr& image) { return image ? image->name() : "<none>"; }

/// A plug-in as the operations see it: a fixed tree and version, images named after what
/// was asked for, and a count of the walks over the tree.
class RecordingView final : public ov::ui::PluginView {
public:
    OVMediaGroupPtr root;
    std::vector<OVMediaGroupPtr> tree;
    std::optional<std::string> version = "8.0";
    mutable int walks = 0;

    // The address doubles as the notification sender, which the fixture's observer compares with
    // &view.
    const void* identity() const noexcept override { return this; }
    std::shared_ptr<ov::platform::MenuTarget> menuTarget() const override { return nullptr; }
    OVMediaGroupPtr rootGroup() const override { return root; }
    std::vector<OVMediaGroupPtr> groups() const override {
        ++walks;
        return tree;
    }
    std::optional<std::string> versionText() const override { return version; }
    std::shared_ptr<ov::platform::Bundle> bundle() const override { return nullptr; }
    std::optional<std::string> localizedString(std::string_view key) const override { return std::string(key); }
    OVImagePtr iconNamed(std::string_view name) const override { return named(std::string(name)); }
    OVImagePtr hostGroupIcon(OVGroupType kind) const override { return named("host " + std::string(kind->text)); }
    OVImagePtr rootIcon() const override { return named("root"); }
    ov::library::LibraryContext libraryContext() const override { return {}; }
    ov::library::LibraryVersionKeys versionKeys() const override { return {version, std::nullopt}; }
};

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
    bool selectFile(const std::string& path, const std::string&) override {
        _events.push_back("select " + path);
        return true;
    }

private:
    Events& _events;
};

class RecordingRunner final : public OVMediaBrowserUtilities {
public:
    explicit RecordingRunner(Events& events) : _events(events) {}
    // Records that a script ran but drops its text, so the tests do not see which playlist or
    // track it named.
    bool executeBrindleScript(const std::string&) override {
        _events.push_back("script");
        return true;
    }

private:
    Events& _events;
};

// Builds a group whose playlist ID sits in its attributes, where revealPlaylist and revealTrack
// read it; with nullopt the key is left out. The group is given the address of kind, so pass a
// constant that outlives it.
OVMediaGroupPtr group(const OVTypeIdentifier& kind, std::optional<std::int64_t> playlistID,
                      std::vector<OVMediaObjectPtr> objects) {
    auto g = std::make_shared<OVMediaGroup>(&kind);
    Dict attributes;
    if (playlistID) attributes(OVMelvanoPlaylistIDKey, integer(*playlistID));
    g->setAttributes(ov::plist::buildHandle(attributes));
    g->setMediaObjects(std::move(objects));
    return g;
}

// The persistent ID goes into the source properties; revealTrack needs it, with a playlist ID, to
// build its script.
OVMediaObjectPtr track(std::string_view persistentID) {
    auto o = std::make_shared<OVMediaObject>(OVMediaTypeAudio, std::string("track"));
    o->setSourceProperties(ov::plist::buildHandle(Dict()(OVMelvanoPersistentIDKey, text(persistentID))));
    return o;
}

}  // namespace

TEST(PluginIcons, EachKindAsksTheViewForItsSource) {
    RecordingView view;
    const ov::ui::PluginIcons icons(view);
    // A kind that is none of the plug-in's own: its icon is expected from hostGroupIcon, whose
    // fake puts "host " before the kind's text.
    static constexpr OVTypeIdentifier kUnknown{"someone else's kind"};
    const struct {
        OVGroupType kind;
        std::intptr_t version;
        std::string icon;
    } cases[] = {
        {.kind = &OVMelvanoRootGroupTypeIdentifier, .version = 10, .icon = "root"},
        {.kind = &OVMelvanoPlaylistTypeIdentifier, .version = 10, .icon = "playlist_10"},
        {.kind = &OVMelvanoPlaylistTypeIdentifier, .version = 7, .icon = "MBMelvano7Playlist"},
        {.kind = &kUnknown, .version = 10, .icon = "host someone else's kind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind->text) + "@" + std::to_string(c.version));
        EXPECT_EQ(nameOf(icons.groupIcon(c.kind, c.version)), c.icon);
    }
    EXPECT_EQ(nameOf(icons.rootIcon()), "root");
    EXPECT_EQ(nameOf(icons.trackIcon(false, 10)), ov::ui::trackIconName(false, 10));
}

class OpenOverAView : public ::testing::Test {
protected:
    RecordingView view;
    Events events;
    std::uint64_t observer = 0;
    // Both groups hold this same pointer, because revealTrack finds a track in a group by
    // comparing pointers. It is declared before first, whose initializer uses it.
    OVMediaObjectPtr t1 = track("AAAA000000000001");
    OVMediaGroupPtr first = group(OVMelvanoPlaylistTypeIdentifier, 12, {t1});

    void SetUp() override {
        view.root = group(OVMelvanoRootGroupTypeIdentifier, 1, {t1});
        // The root comes first and holds t1 as well, so the search has to pass over it to reach
        // the playlist with ID 12.
        view.tree = {view.root, first};
        ov::platform::Workspace::setShared(std::make_shared<RecordingWorkspace>(events));
        OVMediaBrowserUtilities::setShared(std::make_shared<RecordingRunner>(events));
        observer = ov::platform::NotificationCenter::defaultCenter().addObserver(
            std::string(OVWillOpenOrRevealInSourceNotification), [this](const ov::platform::Notification& n) {
                events.push_back(n.sender == &view ? "notified" : "notified by someone else");
            });
    }
    void TearDown() override {
        // The observer captures this and the recorders refer to events, so they are taken out
        // before the fixture is destroyed.
        ov::platform::NotificationCenter::defaultCenter().removeObserver(observer);
        ov::platform::Workspace::setShared(nullptr);
        OVMediaBrowserUtilities::setShared(nullptr);
    }
    Events open(std::any represented) {
        ov::platform::MenuItem item("Open", "contextMenuOpen", "");
        item.setRepresentedObject(std::move(represented));
        // True says only that the action name was known, not that anything was opened; the
        // returned events show that.
        EXPECT_TRUE(ov::ui::performMenuAction(view, "contextMenuOpen", item));
        // Empties the list as it is returned, so each call to open reports only its own events.
        return std::exchange(events, {});
    }
};

// The tree is walked only for a track whose own group cannot name its playlist.
TEST_F(OpenOverAView, TheTreeIsWalkedOnlyWhenTheTracksGroupCannotRevealIt) {
    const struct {
        const char* name;
        std::any represented;
        int walks;
    } cases[] = {
        {.name = "a group", .represented = first, .walks = 0},
        {.name = "a track in its playlist", .represented = OVMediaObjectInGroup{t1, first}, .walks = 0},
        {.name = "a track from the root", .represented = OVMediaObjectInGroup{t1, view.root}, .walks = 1},
        {.name = "a track without a group", .represented = OVMediaObjectInGroup{t1, nullptr}, .walks = 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.walks = 0;
        // Version 8.0 is past 7.2, so each case goes by script, and the notification must come
        // before it.
        EXPECT_EQ(open(c.represented), (Events{"notified", "script"}));
        EXPECT_EQ(view.walks, c.walks);
    }
}

TEST_F(OpenOverAView, WithoutScriptingTheViewsVersionLaunchesThePlayer) {
    // 7.1 has the right major version but a minor below 2, so opensByScript is false and the group
    // case ends in launchPlayer, which needs no tree.
    view.version = "7.1";
    EXPECT_EQ(open(first), (Events{"notified", "launch Melvano"}));
    EXPECT_EQ(view.walks, 0);
}
