//===- Commands.h - the subcommands of ovplist ---*- C++ -*-===//
//
// Each subcommand takes its arguments (after the subcommand's name) and returns the
// exit code: 0 done, 1 ran and failed, 2 usage error.
//
// Owns: nothing. Threads: main thread only.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/plist/PlistReader.h"

#include <string>
#include <string_view>
#include <vector>

namespace ovplist {

using Args = std::vector<std::string>;

int lintCommand(const Args& args);
int jsonCommand(const Args& args);
int convertCommand(const Args& args);
int statsCommand(const Args& args);

/// "error at line 3, column 7: reason", "error at byte 40: reason" or "error: reason".
std::string describeFailure(const ov::plist::ReadError& e);
/// One line on stderr: "ovplist SUB: message".
void complain(const char* sub, const std::string& message);
/// When args hold -h or --help, puts `help` (and a newline) on stdout and returns true.
bool helpShown(const Args& args, const char* help);
/// Parses the arguments "FILE [FLAG]". On a usage error, complains (showing `usage`,
/// as "ovplist SUB FILE ...") and returns false.
bool parseFileAndFlag(const Args& args, const char* sub, std::string_view flag, std::string_view usage,
                      std::string& file, bool& flagGiven);
/// Complains "ovplist SUB: PATH: error ..." for a file that did not read.
void complainRead(const char* sub, const std::string& path, const ov::plist::ReadError& e);
/// Reads path; when it fails, complains as complainRead does (the result then holds no document).
ov::plist::ReadResult readOrComplain(const char* sub, const std::string& path);

}  // namespace ovplist
