//===- LibraryRoot.h - the published root made from the walk's list ---*- C++ -*-===//
//
// Owns: the root joins the list. Threads: the builder's only.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <vector>

#include "host/OVMediaGroup.h"
#include "platform/system/Timestamp.h"

namespace ov::library {

/// From version 7 on the player's master playlist is the root; before, the root is a
/// group of its own above it.
inline constexpr std::intptr_t kLastVersionWithoutMasterRoot = 6;

/// Makes element 0 of a list the root (the list must not be empty): the master playlist group (version 7
/// and later) or a new root group inserted at 0; names it, gives it icon and the file's
/// date, and makes the groups without a parent its children, in list order.
void shapeRoot(std::vector<OVMediaGroupPtr>& list, std::intptr_t majorVersion, OVImagePtr icon,
               ov::platform::Timestamp fileDate);

}  // namespace ov::library
