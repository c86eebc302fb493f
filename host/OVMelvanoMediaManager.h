//===- OVMelvanoMediaManager.h - base of managers of a music player's library ---*- C++ -*-===//
//
// Owns: nothing beyond OVMediaManager. Threads: as OVMediaManager.
//===----------------------------------------------------------------------------===//
#pragma once

#include <vector>

#include "host/OVMediaManager.h"

class OVMelvanoMediaManager : public OVMediaManager {
public:
    /// The base has no icons of its own: none for every kind.
    [[nodiscard]] virtual OVImagePtr iconForMediaGroupTypeIdentifier(OVGroupType typeIdentifier);
};
