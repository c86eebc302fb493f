//===- FileManager.cpp - showing files in the desktop's file manager ---*- C++ -*-===//
#include "platform/desktop/FileManager.h"

namespace ov::platform {

Expected<void> showItemsInFileManager(SessionBus& bus, const std::vector<std::string>& uris,
                                      const std::string& startupId) {
    return bus.call(kFileManagerBusName, kFileManagerObjectPath, "org.freedesktop.FileManager1", "ShowItems",
                    {uris, startupId}, /*autoStart=*/true);
}

}  // namespace ov::platform
