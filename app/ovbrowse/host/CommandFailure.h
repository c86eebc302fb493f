//===- CommandFailure.h - why a command failed, for its error line and its JSON ---*- C++ -*-===//
//
// A command that fails prints "ovbrowse COMMAND: MESSAGE" on standard error and, with
// --json, a document that says the same under "error": {"code": CODE, "message": MESSAGE},
// so that a script can tell the cases apart without reading the text.
//
// Owns: its message. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>
#include <string_view>

namespace ov::app::browse {

// The codes a script may test for.
inline constexpr std::string_view kNoLibrary = "no-library";     // the preferences name no usable library
inline constexpr std::string_view kNoTree = "no-tree";           // the library was named, no tree was published
inline constexpr std::string_view kTimedOut = "timed-out";       // the load did not end in time
inline constexpr std::string_view kNoPlugin = "no-plugin";       // the plug-in or its preferences could not be set up
inline constexpr std::string_view kNotFound = "not-found";       // no such group or track
inline constexpr std::string_view kBadInput = "bad-input";       // the input is not what the command reads
inline constexpr std::string_view kUnsupported = "unsupported";  // the plug-in does not offer what was asked

struct CommandFailure {
    std::string_view code;
    std::string message;
};

/// Inserts ,"error":{...} before the closing brace of document, a JSON object.
void appendJsonError(std::string& document, const CommandFailure& failure);

/// Prints "ovbrowse COMMAND: MESSAGE" on standard error; returns the failure exit.
int reportFailure(std::string_view command, const CommandFailure& failure);

}  // namespace ov::app::browse
