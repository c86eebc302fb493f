//===- AlbumArtwork.h - album artwork of a track ---*- C++ -*-===//
//
// Owns: nothing; images pass to the caller. Threads: any; the artwork library is entered
// under the access lock, decoding runs outside it.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "access/MelvanoAccessContract.h"
#include "host/OVMediaObject.h"
#include "platform/services/Bundle.h"

namespace ov::ui {

/// The plug-in's binding of the artwork-access library. The entry points are the
/// plug-in's slots themselves, read under the lock as the plug-in fills them.
struct ArtworkAccess {
    bool bound;
    std::mutex& lock;
    void*& context;
    const MVAccessContextCreateFunction& contextCreate;
    const MVAccessCopyArtworkFunction& copyArtwork;
    /// The persistent ID's text as the number the library keys artwork by.
    std::uint64_t (*persistentIDValue)(std::uint32_t count, const char* characters);
};

/// A video's desktop thumbnail, else the artwork library's picture; none without the
/// bound library.
[[nodiscard]] OVImagePtr albumArtworkForTrack(const OVMediaObject& track, const ArtworkAccess& access);
/// The folder that holds the bound library's bundle; none when none was bound.
[[nodiscard]] std::optional<std::string> artworkFrameworkPath(const ov::platform::LoadedLibrary* library);

}  // namespace ov::ui
