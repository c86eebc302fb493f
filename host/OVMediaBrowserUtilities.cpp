//===- OVMediaBrowserUtilities.cpp - the shared script runner slot ---*- C++ -*-===//
#include "host/OVMediaBrowserUtilities.h"

#include <mutex>

#include "host/OVDesktopScriptRunner.h"

namespace {

struct UtilitiesSlot {
    std::mutex lock;
    std::shared_ptr<OVMediaBrowserUtilities> utilities = std::make_shared<OVDesktopScriptRunner>();
};

UtilitiesSlot& slot() {
    static UtilitiesSlot instance;
    return instance;
}

}  // namespace

std::shared_ptr<OVMediaBrowserUtilities> OVMediaBrowserUtilities::shared() {
    UtilitiesSlot& s = slot();
    std::lock_guard guard(s.lock);
    return s.utilities;
}

void OVMediaBrowserUtilities::setShared(std::shared_ptr<OVMediaBrowserUtilities> utilities) {
    UtilitiesSlot& s = slot();
    if (!utilities) utilities = std::make_shared<OVDesktopScriptRunner>();
    std::lock_guard guard(s.lock);
    s.utilities = std::move(utilities);
}
