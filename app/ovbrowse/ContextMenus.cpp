//===- ContextMenus.cpp - what ovbrowse menu, open and reveal share ---*- C++ -*-===//
#include "app/ovbrowse/ContextMenus.h"

#include <cstdio>

#include "app/ovbrowse/ActionRequests.h"
#include "app/ovbrowse/BrowseHost.h"
#include "app/ovbrowse/CommandArguments.h"
#include "app/ovbrowse/LibraryLookup.h"
#include "host/OVDesktopScriptRunner.h"
#include "host/OVMediaManagerContextMenus.h"
#include "platform/NotificationCenter.h"
#include "platform/Workspace.h"

namespace ov::app::browse {

void installHostReporters(const HostReport& report, bool dryRun) {
    ov::platform::DesktopSettings desktop;
    desktop.report = report;
    desktop.dryRun = dryRun;
    ov::platform::Workspace::setShared(std::make_shared<ov::platform::DesktopWorkspace>(desktop));
    OVScriptRunnerSettings runner;
    runner.report = report;
    runner.dryRun = dryRun;
    OVMediaBrowserUtilities::setShared(std::make_shared<OVDesktopScriptRunner>(runner));
    (void)ov::platform::NotificationCenter::defaultCenter().addObserver(
        std::string(OVWillOpenOrRevealInSourceNotification),
        [report](const ov::platform::Notification& n) { report("notified " + n.name); });
}

int runContextMenuCommand(const Options& options, std::string_view action) {
    const bool forTrack = options.track.has_value();
    if (forTrack == options.group.has_value())
        return usageError(options.command,
                          options.command == "reveal" ? "needs --track ID" : "needs GROUP or --track ID");
    if (options.command == "reveal" && !forTrack) return usageError(options.command, "needs --track ID");
    if (options.in && !forTrack) return usageError(options.command, "--in goes with --track");

    BrowseHost host(options.command);
    if (!host.start(options.library, /*showExample=*/true)) return kExitFailure;
    const bool ended = host.loadAndWait();
    OVMediaManager& manager = host.manager();
    if (!manager.rootMediaGroup())
        return failure(options.command, ended ? host.whyNoTree() : "the load did not end within 10 minutes");
    auto* menus = dynamic_cast<OVMediaManagerContextMenus*>(&manager);
    if (!menus) return failure(options.command, "the plug-in offers no context menus");

    ov::platform::MenuPtr menu;
    if (forTrack) {
        OVMediaObjectPtr track = findTrack(manager, *options.track);
        if (!track) return failure(options.command, noTrack(host.description().dBasePath(), *options.track));
        OVMediaGroupPtr group;
        if (options.in && !(group = findGroup(manager, *options.in)))
            return failure(options.command, "no group " + *options.in);
        // The menu of a track is the menu of a place where the user clicked it.
        if (group && !groupHolds(*group, *track))
            return failure(options.command, "track " + *options.track + " is not in " + *options.in);
        menu = menus->contextMenuForMediaObject(track, group);
    } else {
        OVMediaGroupPtr group = findGroup(manager, *options.group);
        if (!group) return failure(options.command, "no group " + *options.group);
        menu = menus->contextMenuForMediaGroup(group);
    }
    if (!menu) return failure(options.command, "the plug-in gave no menu");

    if (action.empty()) {
        std::printf("%s\n", menu->title().c_str());
        for (const auto& item : menu->items()) std::printf("  %s\n", item.title().c_str());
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

}  // namespace ov::app::browse
