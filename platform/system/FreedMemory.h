//===- FreedMemory.h - giving freed heap back to the system ---*- C++ -*-===//
//
// The C library keeps freed heap in its arenas for reuse: after a load, the old tree and
// the load's own temporaries would stay resident for as long as the host runs.
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

namespace ov::platform {

/// Returns the free pages of every heap arena to the system; a no-op where the C
/// library cannot.
OV_PLATFORM_EXPORT void returnFreedMemory() noexcept;

/// Lets the threads started from now on share at most `arenas` heap arenas (where the C
/// library has them). Each arena keeps the part-used pages its threads left, so a process
/// that holds a tree for long holds less with few; the threads wait a little more on each
/// other's allocations. Call it before the threads start.
OV_PLATFORM_EXPORT void limitHeapArenas(int arenas) noexcept;

}  // namespace ov::platform
