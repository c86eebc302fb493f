//===- SystemLog.h - the system log ---*- C++ -*-===//
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <functional>
#include <string_view>

namespace ov::platform {

/// Writes line, as it stands, to the system log (syslog, LOG_USER | LOG_NOTICE).
OV_PLATFORM_EXPORT void systemLog(std::string_view line);
/// Sends every later systemLog line to sink instead (tests); an empty sink restores syslog.
OV_PLATFORM_EXPORT void setSystemLogSink(std::function<void(std::string_view)> sink);

}  // namespace ov::platform
