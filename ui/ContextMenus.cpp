//===- ContextMenus.cpp - context menus that open or reveal in the player ---*- C++ -*-===//
#include "ui/ContextMenus.h"

#include <algorithm>

#include "host/OVConstants.h"
#include "host/OVMediaBrowserUtilities.h"
#include "host/OVVersion.h"
#include "platform/desktop/Workspace.h"
#include "platform/services/NotificationCenter.h"
#include "ui/MelvanoRevealScripts.h"

using ov::platform::Menu;
using ov::platform::MenuItem;
using ov::platform::MenuPtr;

namespace ov::ui {
namespace {

// Builds the context menus for groups and tracks and carries out their two actions. An item stores
// what it stands for as a std::any, and the type put in must match the one the action later casts
// to: a group pointer or a track with its group for open, a bare track pointer for reveal.
// contextMenuOpen then picks one of four ways by that type and by the player version. Paths and
// scripts are worked out first, then the notification is posted, then the action runs.
constexpr std::string_view kOpenAction = "contextMenuOpen";
constexpr std::string_view kRevealAction = "contextMenuReveal";
// The application the actions address, by the name the desktop knows it under.
constexpr std::string_view kMelvanoApplication = "Melvano";
// The first version whose scripting can reveal playlists and tracks.
constexpr int kFirstVersionWithScriptsMajor = 7;
constexpr int kFirstVersionWithScriptsMinor = 2;

// Compares major first and minor only within major 7: 7.1 gives false, 7.2 and 8.0 give true. A
// missing version leaves 0.0 and gives false, so the desktop route is taken.
bool opensByScript(const std::optional<std::string>& versionText) {
    int major = 0;
    int minor = 0;
    if (versionText) (void)OVVersionFromString(*versionText, &major, &minor);
    return major > kFirstVersionWithScriptsMajor ||
           (major == kFirstVersionWithScriptsMajor && minor >= kFirstVersionWithScriptsMinor);
}

void runScript(const std::string& script) {
    // What the script did is not the menu's concern: a failure leaves no trace here.
    (void)OVMediaBrowserUtilities::shared()->executeBrindleScript(script);
}

// The sender is the view's identity, so observers can tell which plug-in is about to act.
void announce(const PluginView& view) {
    ov::platform::NotificationCenter::defaultCenter().postNotification(OVWillOpenOrRevealInSourceNotification,
                                                                       view.identity());
}

}  // namespace

bool performMenuAction(const PluginView& view, const std::string& action, const MenuItem& sender) {
    if (action == kOpenAction) {
        contextMenuOpen(view, sender);
        return true;
    }
    if (action == kRevealAction) {
        contextMenuReveal(view, sender);
        return true;
    }
    return false;
}

MenuPtr contextMenuForMediaGroup(const PluginView& view, const OVMediaGroupPtr& group) {
    if (!group) return nullptr;
    auto menu = std::make_shared<Menu>("Group Context Menu");
    menu->setAutoenablesItems(false);
    // The root is recognised by pointer, not by kind, so group must be the same object rootGroup
    // returns.
    const bool isRoot = group == view.rootGroup();
    std::optional<std::string> title = view.localizedString(isRoot ? "OpenMelvano" : "OpenInMelvano");
    // Without a title the menu is returned empty, not null; null is kept for a missing group.
    if (!title) return menu;
    MenuItem& item = menu->addItem(MenuItem(std::move(*title), std::string(kOpenAction), ""));
    item.setTarget(view.menuTarget());
    item.setRepresentedObject(group);
    return menu;
}

MenuPtr contextMenuForMediaObject(const PluginView& view, const OVMediaObjectPtr& object,
                                  const OVMediaGroupPtr& group) {
    if (!object) return nullptr;
    auto menu = std::make_shared<Menu>("Object Context Menu");
    menu->setAutoenablesItems(false);
    const auto target = view.menuTarget();
    if (std::optional<std::string> title = view.localizedString("OpenInMelvano")) {
        MenuItem& item = menu->addItem(MenuItem(std::move(*title), std::string(kOpenAction), ""));
        item.setTarget(target);
        // The group travels along so that opening can reveal the track in the playlist it was
        // picked from; it may be null, and revealTrack then searches.
        item.setRepresentedObject(OVMediaObjectInGroup{object, group});
    }
    // Without a title there is nothing to show the item by: it is left out, as the open item is.
    if (std::optional<std::string> title = view.localizedString("RevealInNavra")) {
        MenuItem& item = menu->addItem(MenuItem(std::move(*title), std::string(kRevealAction), ""));
        item.setTarget(target);
        // The bare pointer, not the pair above, is what contextMenuReveal casts to; any other type
        // would make it do nothing.
        item.setRepresentedObject(object);
    }
    return menu;
}

void contextMenuOpen(const PluginView& view, const MenuItem& sender) {
    const std::any& represented = sender.representedObject();
    const bool byScript = opensByScript(view.versionText());

    // any_cast on a pointer gives null on a type mismatch instead of throwing, so the group type
    // is tried first and the track pair after it.
    if (const auto* groupPtr = std::any_cast<OVMediaGroupPtr>(&represented)) {
        const OVMediaGroupPtr& group = *groupPtr;
        if (!group) return;
        if (byScript) revealPlaylist(view, *group);
        else launchPlayer(view);
        return;
    }

    const auto* selection = std::any_cast<OVMediaObjectInGroup>(&represented);
    if (!selection || !selection->mediaObject) return;
    if (byScript) revealTrack(view, *selection);
    else openTrackFile(view, *selection->mediaObject);
}

void launchPlayer(const PluginView& view) {
    announce(view);
    (void)ov::platform::Workspace::shared()->launchApplication(kMelvanoApplication);
}

void revealPlaylist(const PluginView& view, const OVMediaGroup& group) {
    std::optional<std::string> playlistID = scriptPlaylistID(group.attributeForKey(OVMelvanoPlaylistIDKey));
    // The ID is checked and the script built before the announcement, so a group without a usable
    // playlist ID returns silently.
    if (!playlistID) return;
    const std::string script = playlistRevealScript(*playlistID);
    announce(view);
    runScript(script);
}

void openTrackFile(const PluginView& view, const OVMediaObject& object) {
    std::optional<std::string> path;
    if (const auto url = object.URL()) path = url->path();
    // No file to open: nothing will be done, so nothing is announced.
    if (!path || path->empty()) return;
    announce(view);
    (void)ov::platform::Workspace::shared()->openFile(*path, kMelvanoApplication);
}

void revealTrack(const PluginView& view, const OVMediaObjectInGroup& selection) {
    const OVMediaObject& object = *selection.mediaObject;
    const OVMediaGroupPtr root = view.rootGroup();
    // The groups stay alive while their attribute values are read.
    std::vector<OVMediaGroupPtr> groups;
    ov::plist::Value playlistID;
    if (selection.mediaGroup) playlistID = selection.mediaGroup->attributeForKey(OVMelvanoPlaylistIDKey);
    // No group, a group without a playlist ID and the root all lead to the search; otherwise the
    // group's own ID is used and the tree is not walked.
    if (playlistID.isNone() || (selection.mediaGroup && selection.mediaGroup == root)) {
        // The root's playlist holds every track; a playlist of its own reveals it better.
        groups = view.groups();
        for (const OVMediaGroupPtr& group : groups) {
            if (group == root) continue;
            const auto& objects = group->mediaObjects();
            // Matches by pointer, so a separate object for the same track is not found.
            if (std::find(objects.begin(), objects.end(), selection.mediaObject) == objects.end()) continue;
            // Replaces the root's ID, if that was read. When no other group holds the track, the
            // earlier value stays, so a track picked from the root is looked up in the root's own
            // playlist.
            playlistID = group->attributeForKey(OVMelvanoPlaylistIDKey);
            break;
        }
    }
    std::optional<std::string> scriptPlaylist = scriptPlaylistID(playlistID);
    std::optional<std::string> persistentID = scriptPersistentID(object.textForKey(OVMelvanoPersistentIDKey));
    if (!scriptPlaylist || !persistentID) return;
    const std::string script = trackRevealScript(*scriptPlaylist, *persistentID);
    announce(view);
    runScript(script);
}

void contextMenuReveal(const PluginView& view, const MenuItem& sender) {
    const auto* object = std::any_cast<OVMediaObjectPtr>(&sender.representedObject());
    if (!object || !*object) return;
    std::optional<std::string> path = (*object)->aliasResolvedPath();
    // A track whose alias gives no path has no file to select, so nothing is announced.
    if (!path || path->empty()) return;
    announce(view);
    (void)ov::platform::Workspace::shared()->selectFile(*path, "");
}

}  // namespace ov::ui
