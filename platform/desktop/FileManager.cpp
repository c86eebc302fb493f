//===- FileManager.cpp - showing files in the desktop's file manager ---*- C++ -*-===//
#include "platform/desktop/FileManager.h"

#include <systemd/sd-bus.h>

namespace ov::platform {

Expected<void> showItemsInFileManager(SessionBus& bus, const std::vector<std::string>& uris,
                                      const std::string& startupId) {
    std::vector<const char*> list;
    for (const std::string& u : uris) list.push_back(u.c_str());
    list.push_back(nullptr);
    return bus.call(
        kFileManagerBusName, kFileManagerObjectPath, "org.freedesktop.FileManager1", "ShowItems",
        [&](sd_bus_message* m) {
            int r = sd_bus_message_append_strv(m, const_cast<char**>(list.data()));
            return r < 0 ? r : sd_bus_message_append(m, "s", startupId.c_str());
        },
        /*autoStart=*/true);
}

}  // namespace ov::platform
