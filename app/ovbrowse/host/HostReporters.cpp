//===- HostReporters.cpp - the host's requests told instead of, or as well as, made ---*- C++ -*-===//
#include "app/ovbrowse/host/HostReporters.h"

#include <memory>

#include "host/linux/OVDesktopScriptRunner.h"
#include "host/OVMediaManagerContextMenus.h"
#include "platform/services/NotificationCenter.h"
#include "platform/desktop/Workspace.h"

namespace ov::app::browse {

// Replaces the process's shared workspace and script runner. Both settings and the observer hold
// their own copy of report, so whatever it captures by reference must outlive them all. The
// observer's token is dropped, and a second call would therefore report each notification twice.
// The notification is told whether or not dryRun is set.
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

}  // namespace ov::app::browse
