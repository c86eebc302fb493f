//===- FileManager.h - showing files in the desktop's file manager ---*- C++ -*-===//
//
// Owns: nothing. Threads: one thread at a time per bus.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>
#include <vector>

#include "platform/desktop/SessionBus.h"
#include "platform/system/Export.h"

namespace ov::platform {

inline constexpr const char* kFileManagerBusName = "org.freedesktop.FileManager1";
inline constexpr const char* kFileManagerObjectPath = "/org/freedesktop/FileManager1";

/// org.freedesktop.FileManager1.ShowItems(uris, startupId): the file manager opens the
/// folder of each file with the file selected. As the desktop does, the bus may start an
/// activatable file manager that is not running. An error when none answers.
OV_PLATFORM_EXPORT Expected<void> showItemsInFileManager(SessionBus& bus, const std::vector<std::string>& uris,
                                                         const std::string& startupId);

}  // namespace ov::platform
