//===- MelvanoAccess.cpp - the artwork library's process-wide entry slots ---*- C++ -*-===//
#include "core/MelvanoAccess.h"

#include <cstdlib>

#include "platform/Bundle.h"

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
    // Installed like the plug-ins folder, relative to the host's program.
    return ov::platform::programSiblingPath("Frameworks/MelvanoAccess.framework") + "/";
}
