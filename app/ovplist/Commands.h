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
/// True when args hold -h or --help.
bool wantsHelp(const Args& args);

}  // namespace ovplist
