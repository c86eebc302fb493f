//===- MelvanoAccessSlots.h - the artwork-access library's entry points ---*- C++ -*-===//
//
// The five entry points live in process-wide slots exported under the functions' own
// names; construction of the plug-in fills them from the loaded library (a name the
// library lacks leaves its slot empty), later constructions overwrite them.
//
// Owns: nothing. Threads: filled on the host's thread at construction; read under the
// plug-in's artwork lock.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>

#include "access/MelvanoAccessContract.h"
#include "core/BundleExports.h"

extern "C" {
extern OV_BUNDLE_EXPORT MVAccessContextCreateFunction MVAccessContextCreate;
extern OV_BUNDLE_EXPORT MVAccessContextRetainFunction MVAccessContextRetain;
extern OV_BUNDLE_EXPORT MVAccessContextReleaseFunction MVAccessContextRelease;
extern OV_BUNDLE_EXPORT MVAccessCopyArtworkFunction MVAccessCopyArtwork;
extern OV_BUNDLE_EXPORT MVAccessCopyArtworkWithURLFunction MVAccessCopyArtworkWithURL;
}

/// The folder of the artwork-access library: $OV_MELVANO_ACCESS_FRAMEWORK when set, else
/// the one installed with libovhost beside the plug-ins folder,
/// Frameworks/MelvanoAccess.framework/ (OVInstalledFolder).
[[nodiscard]] std::string OVMelvanoAccessFrameworkPath();
