//===- MelvanoAccess.h - the artwork-access library's entry points ---*- C++ -*-===//
//
// The five entry points live in process-wide slots exported under the functions' own
// names; construction of the plug-in fills them from the loaded library (a name the
// library lacks leaves its slot empty), later constructions overwrite them.
//
// Owns: nothing. Threads: filled on the host's thread at construction; read under the
// plug-in's artwork lock.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>

extern "C" {
typedef std::int32_t (*MVAccessContextCreateFunction)(void* reserved, void** outContext);
typedef void* (*MVAccessContextRetainFunction)(void* context);
typedef void (*MVAccessContextReleaseFunction)(void* context);
typedef std::int32_t (*MVAccessCopyArtworkFunction)(void* context, std::uint64_t persistentID, std::int32_t reserved,
                                                    void** outData, std::int32_t* outInfo);
typedef std::int32_t (*MVAccessCopyArtworkWithURLFunction)(void* context, const char* url, std::int32_t reserved,
                                                           void** outData, std::int32_t* outInfo);

extern MVAccessContextCreateFunction MVAccessContextCreate;
extern MVAccessContextRetainFunction MVAccessContextRetain;
extern MVAccessContextReleaseFunction MVAccessContextRelease;
extern MVAccessCopyArtworkFunction MVAccessCopyArtwork;
extern MVAccessCopyArtworkWithURLFunction MVAccessCopyArtworkWithURL;
}

/// The folder of the artwork-access library: $OV_MELVANO_ACCESS_FRAMEWORK when set, else
/// "/System/Library/PrivateFrameworks/MelvanoAccess.framework/".
[[nodiscard]] const char* OVMelvanoAccessFrameworkPath();
