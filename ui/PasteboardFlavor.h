//===- PasteboardFlavor.h - groups and tracks on the pasteboard in the player's shape ---*- C++ -*-===//
//
// The writers add the player's flavor, a library dictionary, to what the host's writers
// put there; the readers take groups and tracks back from that flavor alone.
//
// Owns: nothing; what the readers make passes to the caller. Threads: the pasteboard's.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/services/Pasteboard.h"
#include "ui/PluginView.h"

namespace ov::ui {

/// The one flavor the writers add, as a flat list.
[[nodiscard]] std::vector<std::string> supportedPasteboardTypes();
/// written is what the host's writer answered for the same groups or objects; the flavor
/// joins its types, and it stays the answer when there is nothing to add.
bool writeMediaGroups(const PluginView& view, const std::vector<OVMediaGroupPtr>& groups,
                      ov::platform::Pasteboard& pasteboard, bool written);
bool writeMediaObjects(const PluginView& view, const std::vector<OVMediaObjectPtr>& objects,
                       ov::platform::Pasteboard& pasteboard, bool written);
[[nodiscard]] std::optional<std::vector<OVMediaGroupPtr>> mediaGroupsFromPasteboard(
    const PluginView& view, const ov::platform::Pasteboard& pasteboard);
[[nodiscard]] std::optional<std::vector<OVMediaObjectPtr>> mediaObjectsFromPasteboard(
    const PluginView& view, const ov::platform::Pasteboard& pasteboard);

}  // namespace ov::ui
