//===- OVMediaManagerContextMenus.h - the context menus a manager offers ---*- C++ -*-===//
//
// A host asks a manager that adopts this interface (optional: OVMediaManager::contextMenus()
// returns it, or nullptr) for the menu of a group or a media object, shows it, and
// performs the item the user chose (MenuItem::perform), which sends the item's action to
// the manager.
//
// Owns: nothing; a menu returned passes to the caller. Threads: the host's
// user-interface thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string_view>

#include "host/OVHostExport.h"
#include "host/OVMediaGroup.h"
#include "platform/services/Menu.h"

/// Posted to the default notification centre, with the manager as sender, just before a
/// menu action opens or reveals something in the library's application or the file manager.
inline constexpr std::string_view OVWillOpenOrRevealInSourceNotification = "willOpenOrRevealInSourceNotification";

/// The represented object of a media object's open item: "mediaObject" and, when the
/// object was shown in a group, "mediaGroup" (none otherwise).
struct OV_HOST_EXPORT OVMediaObjectInGroup {
    OVMediaObjectPtr mediaObject;
    OVMediaGroupPtr mediaGroup;
};

class OV_HOST_EXPORT OVMediaManagerContextMenus {
public:
    /// None when group is none.
    [[nodiscard]] virtual ov::platform::MenuPtr contextMenuForMediaGroup(const OVMediaGroupPtr& group) = 0;
    /// None when object is none; group may be none.
    [[nodiscard]] virtual ov::platform::MenuPtr contextMenuForMediaObject(const OVMediaObjectPtr& object,
                                                                          const OVMediaGroupPtr& group) = 0;

protected:
    ~OVMediaManagerContextMenus() = default;
};
