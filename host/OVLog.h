//===- OVLog.h - the host's log ---*- C++ -*-===//
//
// Lines go to standard error as "ovbrowse[LEVEL]: TEXT" when their level is at most the
// threshold: $OV_LOG_LEVEL when set, else 2. The first "%@" of the message takes the
// argument.
//
// Owns: nothing. Threads: any; lines are written whole.
//===----------------------------------------------------------------------------===//
#pragma once

#include "host/OVHostExport.h"

#include <functional>
#include <string>
#include <string_view>

/// The level of failures a host should see (the default threshold shows them).
inline constexpr int OVLogLevelFailure = 2;
/// The level of the change events a developer turns on when following the watcher.
inline constexpr int OVLogLevelChangeEvents = 16;

OV_HOST_EXPORT void OVLog(std::string_view message, int level, const void* object, std::string_view argument = {});
/// The same log, for the messages a developer turns on (level 16 and the like).
OV_HOST_EXPORT void OVLogDef(std::string_view message, int level, const void* object, std::string_view argument = {});

[[nodiscard]] OV_HOST_EXPORT int OVLogThreshold();
OV_HOST_EXPORT void OVLogSetThreshold(int threshold);
/// Sends every later line that passes the threshold to sink instead of standard error
/// (tests); an empty sink restores standard error.
OV_HOST_EXPORT void OVLogSetSink(std::function<void(int level, const std::string& line)> sink);
/// The message with its first "%@" replaced by argument.
[[nodiscard]] OV_HOST_EXPORT std::string OVLogFormat(std::string_view message, std::string_view argument);
