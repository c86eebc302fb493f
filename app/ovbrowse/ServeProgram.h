//===- ServeProgram.h - ovbrowse serve, run by a program of its own ---*- C++ -*-===//
//
// The server's HTTP and TLS libraries are many, and every other command would map them
// at each start: `serve` is a program of its own (libexec/ovbrowse/ovbrowse-serve, found
// from where ovbrowse lies, in the build tree as where it is installed), which ovbrowse
// becomes with the same command line.
//
// Owns: nothing. Threads: the main thread, before any other starts.
//===----------------------------------------------------------------------------===//
#pragma once

namespace ov::app::browse {

/// Replaces this process by the server program with the same arguments; when that cannot
/// be done, says why on standard error and returns 1.
int execServeProgram(char** argv);

}  // namespace ov::app::browse
