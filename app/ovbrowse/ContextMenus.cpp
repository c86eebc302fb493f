//===- ContextMenus.cpp - ovbrowse menu, open and reveal: a group's or a track's context menu ---*- C++ -*-===//
//
// Loads the library, finds the group or track the command line names, asks the plug-in
// for its context menu and, for open and reveal, chooses an item and lets the plug-in's
// action run; every request the host is asked to make is printed on standard error.
//
// Owns: nothing beyond the host it makes. Threads: the main thread.
//===----------------------------------------------------------------------------===//

#include <cstdio>
#include <string_view>

#include "app/common/TerminalText.h"
#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/host/ActionRequests.h"
#include "app/ovbrowse/host/BrowseHost.h"
#include "app/ovbrowse/host/CommandArguments.h"
#include "app/ovbrowse/host/LibraryLookup.h"
#include "app/ovbrowse/host/Output.h"
#include "app/ovbrowse/host/TrackFacts.h"
#include "host/OVMediaManagerContextMenus.h"
#include "platform/plist/PlistJson.h"
#include "platform/services/Menu.h"

namespace ov::app::browse {
namespace {

// The menu as menu --json prints it; none for a menu that could not be made.
std::string menuJson(const ov::platform::Menu* menu, const CommandFailure* failure) {
    std::string out = "{\"format\":";
    ov::plist::appendJsonString(out, kJsonFormat);
    out += ',';
    ov::plist::appendJsonKeyText(out, "title", menu ? std::optional<std::string_view>(menu->title()) : std::nullopt);
    out += ",\"items\":[";
    if (menu) {
        bool first = true;
        for (const auto& item : menu->items()) {
            if (!first) out += ',';
            first = false;
            out += '{';
            ov::plist::appendJsonKeyText(out, "title", item.title());
            out += ',';
            ov::plist::appendJsonKeyText(out, "action", item.action());
            out += item.isEnabled() ? ",\"enabled\":true}" : ",\"enabled\":false}";
        }
    }
    out += "]}";
    if (failure) appendJsonError(out, *failure);
    out += '\n';
    return out;
}

// Runs menu, open or reveal; action is the item to choose (empty: print the menu).
int runContextMenuCommand(const MenuCommandOptions& options, std::string_view action) {
    const bool forTrack = options.track.has_value();
    if (forTrack == options.group.has_value())
        return usageError(options.command,
                          options.command == "reveal" ? "needs --track ID" : "needs GROUP or --track ID");
    if (options.command == "reveal" && !forTrack) return usageError(options.command, "needs --track ID");
    if (options.in && !forTrack) return usageError(options.command, "--in goes with --track");

    const bool json = options.json && action.empty();
    // --json owns standard output, on failure too.
    auto fail = [&](std::string_view code, const std::string& message) {
        const CommandFailure why{code, message};
        if (json) (void)writeToStdout(menuJson(nullptr, &why));
        return failure(options.command, message);
    };
    BrowseHost host(options.command);
    if (!host.start(options.library, /*showExample=*/!json)) {
        if (json) (void)writeToStdout(menuJson(nullptr, &host.startFailure()));
        return kExitFailure;
    }
    const bool ended = host.loadAndWait();
    OVMediaManager& manager = host.manager();
    if (!manager.rootMediaGroup()) {
        const CommandFailure why = host.noTree(ended);
        return fail(why.code, why.message);
    }
    auto* menus = manager.contextMenus();
    if (!menus) return fail(kUnsupported, "the plug-in offers no context menus");

    ov::platform::MenuPtr menu;
    if (forTrack) {
        OVMediaObjectPtr track = findTrack(manager, *options.track);
        if (!track) return fail(kNotFound, noTrack(host.description().dBasePath(), *options.track));
        OVMediaGroupPtr group;
        if (options.in && !(group = findGroup(manager, *options.in))) return fail(kNotFound, "no group " + *options.in);
        // The menu of a track is the menu of a place where the user clicked it.
        if (group && !groupHolds(*group, *track))
            return fail(kNotFound, "track " + *options.track + " is not in " + *options.in);
        menu = menus->contextMenuForMediaObject(track, group);
    } else {
        OVMediaGroupPtr group = findGroup(manager, *options.group);
        if (!group) return fail(kNotFound, "no group " + *options.group);
        menu = menus->contextMenuForMediaGroup(group);
    }
    if (!menu) return fail(kUnsupported, "the plug-in gave no menu");

    if (action.empty()) {
        std::string out;
        if (json) {
            out = menuJson(menu.get(), nullptr);
        } else {
            // The titles carry the library's names.
            out = ov::app::terminalSafe(menu->title()) + '\n';
            for (const auto& item : menu->items()) out += "  " + ov::app::terminalSafe(item.title()) + '\n';
        }
        if (!writeToStdout(out)) return outputFailure(options.command);
        return kExitSuccess;
    }
    for (const auto& item : menu->items()) {
        if (item.action() != action) continue;
        const ActionRequests requests("ovbrowse " + options.command + ": ", options.dryRun);
        // The plug-in reports nothing back; a request the host was not asked for shows
        // that it had nothing to act on (no usable playlist or persistent ID, no file).
        if (!item.perform() || requests.tried().empty())
            return failure(options.command, "the plug-in asked the host for nothing");
        if (!requests.startedAny()) {
            std::string tried;
            for (const std::string& words : requests.tried()) tried += (tried.empty() ? "" : ", then ") + words;
            const std::string& reason = requests.lastReason();
            return failure(options.command,
                           "nothing was started: tried to " + tried + (reason.empty() ? "" : " (" + reason + ")"));
        }
        return kExitSuccess;
    }
    return failure(options.command, "the menu has no " + std::string(options.command) + " item");
}

}  // namespace

int runMenu(const MenuCommandOptions& options) { return runContextMenuCommand(options, ""); }
int runOpen(const MenuCommandOptions& options) { return runContextMenuCommand(options, "contextMenuOpen"); }
int runReveal(const MenuCommandOptions& options) { return runContextMenuCommand(options, "contextMenuReveal"); }

}  // namespace ov::app::browse
