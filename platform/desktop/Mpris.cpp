//===- Mpris.cpp - media players on the session bus (MPRIS) ---*- C++ -*-===//
#include "platform/desktop/Mpris.h"

#include <algorithm>

namespace ov::platform {

// Finds a media player among the names on the session bus and asks it to come forward, with
// blocking calls on the caller's SessionBus. The name findMprisPlayer returns is the busName the
// other two functions take. Names are sorted first, so the choice between several matching players
// does not depend on the bus's order.
std::optional<std::string> findMprisPlayer(SessionBus& bus, std::string_view identity, std::string_view desktopEntry) {
    std::vector<std::string> names = bus.listNames();
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!name.starts_with("org.mpris.MediaPlayer2.")) continue;
        if (bus.textProperty(name, kMprisObjectPath, kMprisInterface, "Identity") == identity) return name;
        if (!desktopEntry.empty() &&
            bus.textProperty(name, kMprisObjectPath, kMprisInterface, "DesktopEntry") == desktopEntry)
            return name;
    }
    return std::nullopt;
}

bool mprisPlayerCanRaise(SessionBus& bus, const std::string& busName) {
    return bus.boolProperty(busName, kMprisObjectPath, kMprisInterface, "CanRaise").value_or(false);
}

// autoStart stays off, so a player that has quit since it was found is not started again.
Expected<void> raiseMprisPlayer(SessionBus& bus, const std::string& busName) {
    return bus.call(busName, kMprisObjectPath, kMprisInterface, "Raise", {});
}

}  // namespace ov::platform
