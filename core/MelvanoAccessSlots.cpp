//===- MelvanoAccessSlots.cpp - the artwork library's process-wide entry slots ---*- C++ -*-===//
#include "core/MelvanoAccessSlots.h"

#include <cstdlib>

#include "host/OVInstallLayout.h"

// The bundle exports these slots under the functions' own names; they start empty.
extern "C" {
MVAccessContextCreateFunction MVAccessContextCreate = nullptr;
MVAccessContextRetainFunction MVAccessContextRetain = nullptr;
MVAccessContextReleaseFunction MVAccessContextRelease = nullptr;
MVAccessCopyArtworkFunction MVAccessCopyArtwork = nullptr;
MVAccessCopyArtworkWithURLFunction MVAccessCopyArtworkWithURL = nullptr;
}

std::string OVMelvanoAccessFrameworkPath() {
    // A built-in location is only a default: hosts and tests name another one.
    if (const char* path = std::getenv("OV_MELVANO_ACCESS_FRAMEWORK"); path && *path) return path;
    // Installed beside the plug-ins folder, found the same way.
    return OVInstalledFolder("Frameworks") + "/MelvanoAccess.framework/";
}
