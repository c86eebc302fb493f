//===- Threads.h - detached threads and their priority ---*- C++ -*-===//
//
// Owns: a started thread owns its function. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <functional>

namespace ov::platform {

/// Starts fn on a new thread that nobody joins. Throws std::system_error when the system
/// cannot make a thread.
void detachThread(std::function<void()> fn);

/// Sets the calling thread's scheduling priority, 0.0 lowest to 1.0 highest. On Linux a
/// per-thread nice value between 19 and the process's own: lowering is always allowed,
/// and it never asks for more than the process has. Values outside 0...1 are clamped;
/// NaN changes nothing. Refusals by the system are ignored.
void setCurrentThreadPriority(double priority);
/// The calling thread's priority on the same scale.
[[nodiscard]] double currentThreadPriority();

}  // namespace ov::platform
