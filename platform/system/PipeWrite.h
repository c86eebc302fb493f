//===- PipeWrite.h - writing to a pipe whose reader may be gone, without SIGPIPE ---*- C++ -*-===//
//
// A library loaded into a host must not set the process's signal dispositions: the host
// and its other threads keep theirs. So SIGPIPE is blocked on the writing thread only for
// the write, and one the write raised is taken before the thread's mask is restored.
//
// Owns: nothing (the descriptor stays the caller's). Threads: any; only the calling
// thread's signal mask changes, and only during the call.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <string_view>

namespace ov::platform {

/// Writes all of bytes to fd (a pipe or a socket); 0, or the errno of the write that
/// failed: EPIPE when the reader has gone. A SIGPIPE that was already pending when the
/// call began is left pending.
[[nodiscard]] OV_PLATFORM_EXPORT int writeAllWithoutSigpipe(int fd, std::string_view bytes) noexcept;

}  // namespace ov::platform
