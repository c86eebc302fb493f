//===- Commands.h - the subcommands of ovplist ---*- C++ -*-===//
//
// Each subcommand takes the parsed command line (its operands counted, its options
// known) and returns the exit code: 0 done, 1 ran and failed, 2 usage error.
//
// Owns: nothing. Threads: main thread only.
//===----------------------------------------------------------------------------===//
#pragma once

#include "app/common/CommandLine.h"
#include "platform/plist/PlistReader.h"

#include <string>
#include <string_view>
#include <vector>

namespace ov::app::plisttool {

/// The command table: the commands, their options and help texts.
[[nodiscard]] const ov::app::ToolTable& tool();

int lintCommand(const ov::app::CommandLine& line);
int jsonCommand(const ov::app::CommandLine& line);
int convertCommand(const ov::app::CommandLine& line);
int statsCommand(const ov::app::CommandLine& line);
int getCommand(const ov::app::CommandLine& line);

/// "error at line 3, column 7: reason", "error at byte 40: reason" or "error: reason".
std::string describeFailure(const ov::plist::ReadError& e);
/// One line on stderr: "ovplist SUB: message".
void complain(const char* sub, const std::string& message);
/// Complains "ovplist SUB: PATH: error ..." for a file that did not read.
void complainRead(const char* sub, const std::string& path, const ov::plist::ReadError& e);
/// How a command reads its input: XML, binary or JSON, and the most a binary list's shared
/// objects may expand to (--max-expansion, for a command that writes or walks the tree
/// whole; unlimited for one that does not).
ov::plist::ReadOptions readOptions(const ov::app::CommandLine& line, bool expands);
/// Whether --max-expansion, when given, is a size ("1000000", "512K", "2G"); complains otherwise.
bool maxExpansionIsValid(const char* sub, const ov::app::CommandLine& line);
/// Reads path ("-": standard input).
ov::plist::ReadResult readInput(const std::string& path, const ov::plist::ReadOptions& options);
/// Reads path ("-": standard input); when it fails, complains as complainRead does (the
/// result then holds no document).
ov::plist::ReadResult readOrComplain(const char* sub, const std::string& path, const ov::plist::ReadOptions& options);
/// "standard input" for "-", else the path.
std::string inputName(const std::string& path);

}  // namespace ov::app::plisttool
