//===- Program.h - the start and end of an ovbrowse program ---*- C++ -*-===//
//
// ovbrowse and the server program it hands `serve` to start and end alike: the command
// line read on the main thread of the run loop, the run's path mappings set from its
// --map options, standard output closed and its failure told.
//
// Owns: nothing. Threads: the main thread only.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>
#include <vector>

namespace ov::app::browse {

/// Runs run(argc, argv) as the program, then ends the process with its status (the exit
/// status 1 and one line for an allocation that failed or an output that was not written).
[[noreturn]] void runProgram(int argc, char** argv, int (*run)(int argc, char** argv));

/// Makes the --map options of a command the run's path mappings.
void setRunMappings(const std::vector<std::string>& maps);

}  // namespace ov::app::browse
