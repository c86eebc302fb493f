//===- OVMelvanoPluginMenus.cpp - context menus that open or reveal in the player ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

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

namespace {

constexpr std::string_view kOpenAction = "contextMenuOpen";
// Both names are written into the menu items and compared in performMenuAction, so the two sides
// must use these constants.
constexpr std::string_view kRevealAction = "contextMenuReveal";
// The application the actions address, by the name the desktop knows it under.
constexpr std::string_view kMelvanoApplication = "Melvano";
// The first version whose scripting can reveal playlists and tracks.
constexpr int kFirstVersionWithScriptsMajor = 7;
constexpr int kFirstVersionWithScriptsMinor = 2;

bool opensByScript(const std::optional<std::string>& versionText) {
    // Without version text both numbers stay 0, which counts as too old for scripts.
    int major = 0;
    int minor = 0;
    if (versionText) (void)OVVersionFromString(*versionText, &major, &minor);
    // The minor number matters only when the major is exactly 7: 7.1 is refused, 7.2 accepted, and
    // 8.0 accepted on its major alone.
    return major > kFirstVersionWithScriptsMajor ||
           (major == kFirstVersionWithScriptsMajor && minor >= kFirstVersionWithScriptsMinor);
}

void runScript(const std::string& script) {
    // What the script did is not the menu's concern: a failure leaves no trace here.
    (void)OVMediaBrowserUtilities::shared()->executeBrindleScript(script);
}

}  // namespace

// True means the action name was recognised, not that something was opened: both handlers may
// return early without doing anything.
bool OVMelvanoPlugin::performMenuAction(const std::string& action, const MenuItem& sender) {
    if (action == kOpenAction) {
        contextMenuOpen(sender);
        return true;
    }
    if (action == kRevealAction) {
        contextMenuReveal(sender);
        return true;
    }
    return false;
}

MenuPtr OVMelvanoPlugin::contextMenuForMediaGroup(const OVMediaGroupPtr& group) {
    if (!group) return nullptr;
    auto menu = std::make_shared<Menu>("Group Context Menu");
    menu->setAutoenablesItems(false);
    // Compared by pointer, so only the very group that rootMediaGroup returns counts as the root.
    // The choice affects the title alone; the action is the same.
    const bool isRoot = group == rootMediaGroup();
    std::optional<std::string> title = localizedString(isRoot ? "OpenMelvano" : "OpenInMelvano");
    // A missing title yields an empty menu, whereas a null group yields no menu at all.
    if (!title) return menu;
    MenuItem& item = menu->addItem(MenuItem(std::move(*title), std::string(kOpenAction), ""));
    // lock() gives null when no shared pointer owns the plug-in any more, and the cast passes that
    // null on as the target.
    item.setTarget(std::dynamic_pointer_cast<MenuTarget>(weak_from_this().lock()));
    // contextMenuOpen tells a group from a track by the exact type stored here, so it must stay an
    // OVMediaGroupPtr.
    item.setRepresentedObject(group);
    return menu;
}

MenuPtr OVMelvanoPlugin::contextMenuForMediaObject(const OVMediaObjectPtr& object, const OVMediaGroupPtr& group) {
    if (!object) return nullptr;
    auto menu = std::make_shared<Menu>("Object Context Menu");
    menu->setAutoenablesItems(false);
    const auto target = std::dynamic_pointer_cast<MenuTarget>(weak_from_this().lock());
    if (std::optional<std::string> title = localizedString("OpenInMelvano")) {
        MenuItem& item = menu->addItem(MenuItem(std::move(*title), std::string(kOpenAction), ""));
        item.setTarget(target);
        // The group travels with the track because revealing by script needs a playlist ID. It may
        // be null; contextMenuOpen then looks for a playlist itself.
        item.setRepresentedObject(OVMediaObjectInGroup{object, group});
    }
    // Without a title there is nothing to show the item by: it is left out, as the open item is.
    if (std::optional<std::string> title = localizedString("RevealInNavra")) {
        MenuItem& item = menu->addItem(MenuItem(std::move(*title), std::string(kRevealAction), ""));
        item.setTarget(target);
        // The reveal action needs just the file, so the object is stored without its group, and
        // contextMenuReveal expects exactly this type.
        item.setRepresentedObject(object);
    }
    return menu;
}

void OVMelvanoPlugin::contextMenuOpen(const MenuItem& sender) {
    const std::any& represented = sender.representedObject();
    const bool byScript = opensByScript(MelvanoApplicationVersion());
    // Kept as a lambda so that each path can post the notification after its last early return and
    // right before it acts.
    auto announce = [this] {
        ov::platform::NotificationCenter::defaultCenter().postNotification(OVWillOpenOrRevealInSourceNotification,
                                                                           this);
    };

    // The pointer form of any_cast returns null on another type instead of throwing, which lets
    // the track case be tried next.
    if (const auto* groupPtr = std::any_cast<OVMediaGroupPtr>(&represented)) {
        const OVMediaGroupPtr& group = *groupPtr;
        if (!group) return;
        if (!byScript) {
            announce();
            (void)ov::platform::Workspace::shared()->launchApplication(kMelvanoApplication);
            return;
        }
        std::optional<std::string> playlistID =
            ov::ui::scriptPlaylistID(group->attributeForKey(OVMelvanoPlaylistIDKey));
        // An ID that can't go into a script ends the action before anything is announced.
        if (!playlistID) return;
        const std::string script = ov::ui::playlistRevealScript(*playlistID);
        announce();
        runScript(script);
        return;
    }

    const auto* selection = std::any_cast<OVMediaObjectInGroup>(&represented);
    if (!selection || !selection->mediaObject) return;
    const OVMediaObject& object = *selection->mediaObject;
    if (!byScript) {
        std::optional<std::string> path;
        if (const auto url = object.URL()) path = url->path();
        // No file to open: nothing will be done, so nothing is announced.
        if (!path || path->empty()) return;
        announce();
        (void)ov::platform::Workspace::shared()->openFile(*path, kMelvanoApplication);
        return;
    }

    const OVMediaGroupPtr root = rootMediaGroup();
    // The groups stay alive while their attribute values are read.
    std::vector<OVMediaGroupPtr> groups;
    ov::plist::Value playlistID;
    if (selection->mediaGroup) playlistID = selection->mediaGroup->attributeForKey(OVMelvanoPlaylistIDKey);
    // The search runs when there is no group, when the group has no ID, or when it is the root. In
    // the root's case playlistID already holds the root's ID, which remains the fallback if no
    // other group contains the track.
    if (playlistID.isNone() || (selection->mediaGroup && selection->mediaGroup == root)) {
        // The root's playlist holds every track; a playlist of its own reveals it better.
        groups = mediaGroups();
        for (const OVMediaGroupPtr& group : groups) {
            if (group == root) continue;
            const auto& objects = group->mediaObjects();
            // This compares shared pointers, so it finds the same object, not an equal track held
            // in a separate one.
            if (std::find(objects.begin(), objects.end(), selection->mediaObject) == objects.end()) continue;
            // The first group in mediaGroups() order that holds the track wins, and its ID
            // replaces any taken from the root.
            playlistID = group->attributeForKey(OVMelvanoPlaylistIDKey);
            break;
        }
    }
    std::optional<std::string> scriptPlaylist = ov::ui::scriptPlaylistID(playlistID);
    std::optional<std::string> persistentID = ov::ui::scriptPersistentID(object.textForKey(OVMelvanoPersistentIDKey));
    // Both IDs must pass their checks, as the track script has a place for each. Otherwise nothing
    // is announced or run.
    if (!scriptPlaylist || !persistentID) return;
    const std::string script = ov::ui::trackRevealScript(*scriptPlaylist, *persistentID);
    announce();
    runScript(script);
}

void OVMelvanoPlugin::contextMenuReveal(const MenuItem& sender) {
    // The pointer refers into the sender's stored value, so it is valid only while that value is
    // unchanged.
    const auto* object = std::any_cast<OVMediaObjectPtr>(&sender.representedObject());
    if (!object || !*object) return;
    // The reveal works on the file and not through a script, so the player's version plays no
    // part. An absent or empty path ends it before the notification.
    std::optional<std::string> path = (*object)->aliasResolvedPath();
    if (!path || path->empty()) return;
    ov::platform::NotificationCenter::defaultCenter().postNotification(OVWillOpenOrRevealInSourceNotification, this);
    (void)ov::platform::Workspace::shared()->selectFile(*path, "");
}
