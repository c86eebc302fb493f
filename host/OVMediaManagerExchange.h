//===- OVMediaManagerExchange.h - search options and pasteboard reading of a manager ---*- C++ -*-===//
//
// A host asks a manager that adopts this interface (optional: OVMediaManager::exchange()
// returns it, or nullptr) how a group should be searched (OVMediaGroupSearch reads the
// answer) and what it can read back from a pasteboard. The writers are the manager
// base's (OVMelvanoMediaManager).
//
// Owns: nothing; what an operation returns passes to the caller. Threads: the host's
// thread that handles the search, the paste or the drop.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/OVHostExport.h"
#include "host/OVMediaGroup.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/services/Pasteboard.h"

class OV_HOST_EXPORT OVMediaManagerExchange {
public:
    /// The search options for group (none: no group), as a new dictionary the caller owns
    /// and may change (build() it to read it); none when the manager has none.
    [[nodiscard]] virtual std::optional<ov::plist::MutableValue> searchOptions(const OVMediaGroup* group) const = 0;
    /// The pasteboard types the manager reads and writes.
    [[nodiscard]] virtual std::vector<std::string> pasteboardTypes() const = 0;
    /// The groups on the pasteboard; none when it holds none of the manager's data.
    [[nodiscard]] virtual std::optional<std::vector<OVMediaGroupPtr>> mediaGroupsFromPasteboard(
        const ov::platform::Pasteboard& pasteboard) const = 0;
    /// The objects of those groups, in group order, repeats kept; none as above.
    [[nodiscard]] virtual std::optional<std::vector<OVMediaObjectPtr>> mediaObjectsFromPasteboard(
        const ov::platform::Pasteboard& pasteboard) const = 0;

protected:
    ~OVMediaManagerExchange() = default;
};
