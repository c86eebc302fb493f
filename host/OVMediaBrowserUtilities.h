//===- OVMediaBrowserUtilities.h - the host's script runner ---*- C++ -*-===//
//
// Owns: nothing. Threads: host thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include "host/OVHostExport.h"

#include <memory>
#include <string>

class OV_HOST_EXPORT OVMediaBrowserUtilities {
public:
    virtual ~OVMediaBrowserUtilities() = default;
    [[nodiscard]] static std::shared_ptr<OVMediaBrowserUtilities> shared();
    /// Puts utilities in the shared slot; none restores the default, the desktop's runner
    /// (host/linux/OVDesktopScriptRunner.h, inside the library).
    static void setShared(std::shared_ptr<OVMediaBrowserUtilities> utilities);
    /// Runs a script of the player's scripting language; false when it could not run.
    virtual bool executeBrindleScript(const std::string& script) = 0;
};
