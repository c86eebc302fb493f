//===- KindWords.h - a group's kind as a person reads it ---*- C++ -*-===//
//
// The outline names kinds in words ("folder", "smart playlist", "podcasts"); scripts
// read the type identifiers of tree --json, or of the outline with --kinds.
//
// Owns: nothing; the texts are constants. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string_view>

#include "host/OVConstants.h"

namespace ov::app::browse {

/// The kind in words; the identifier's own text for a kind this host does not know,
/// "?" for none.
[[nodiscard]] std::string_view kindInWords(OVGroupType kind);

}  // namespace ov::app::browse
