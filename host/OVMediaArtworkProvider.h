//===- OVMediaArtworkProvider.h - what a host may ask a manager about pictures ---*- C++ -*-===//
//
// The narrow interface through which a host that loaded a plug-in at run time asks for a
// track's picture; it reaches it through OVMediaManager::artwork(), nullptr when the
// manager does not adopt it.
//
// Owns: nothing; a returned image passes to the caller. Threads: any host thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>

#include "host/OVHostExport.h"
#include "host/OVMediaObject.h"

class OV_HOST_EXPORT OVMediaArtworkProvider {
public:
    /// A fresh image of the track's picture; none when there is none.
    [[nodiscard]] virtual OVImagePtr albumArtworkForTrack(const OVMediaObject& track) = 0;
    /// The folder of the artwork library in use; none when no library is bound.
    [[nodiscard]] virtual std::optional<std::string> artworkFrameworkPath() const = 0;

protected:
    ~OVMediaArtworkProvider() = default;
};
