//===- OVMediaBrowserUtilities.cpp - the shared script runner slot ---*- C++ -*-===//
#include "host/OVMediaBrowserUtilities.h"

#include "host/linux/OVDesktopScriptRunner.h"
#include "platform/system/SharedSlot.h"

namespace {

using UtilitiesSlot = ov::platform::SharedSlot<OVMediaBrowserUtilities, OVDesktopScriptRunner>;

// Built on first call, so it is ready even for another static initialiser.
UtilitiesSlot& slot() {
    static UtilitiesSlot instance;
    return instance;
}

}  // namespace

// The caller shares ownership, so a runner replaced meanwhile lives on while it is held.
std::shared_ptr<OVMediaBrowserUtilities> OVMediaBrowserUtilities::shared() { return slot().get(); }

void OVMediaBrowserUtilities::setShared(std::shared_ptr<OVMediaBrowserUtilities> utilities) {
    slot().set(std::move(utilities));
}
