//===- SearchOptions.h - the search options of each group ---*- C++ -*-===//
//
// Owns: nothing; each call's dictionary passes to the caller. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>

#include "platform/plist/PlistBuilder.h"
#include "ui/PluginView.h"

namespace ov::ui {

/// The bundle's resource SearchOptions.plist, read afresh into a new dictionary for each
/// call, with the entry that stands in for the group's kind.
[[nodiscard]] std::optional<ov::plist::MutableValue> searchOptions(const PluginView& view, const OVMediaGroup* group);

}  // namespace ov::ui
