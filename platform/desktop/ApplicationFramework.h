//===- ApplicationFramework.h - the application framework's version number ---*- C++ -*-===//
//
// Owns: nothing. Threads: any (an atomic value).
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

namespace ov::platform {

/// The version number of the application framework this system provides (above 1000).
[[nodiscard]] OV_PLATFORM_EXPORT double applicationFrameworkVersionNumber() noexcept;
/// Replaces it for the rest of the process (tests).
OV_PLATFORM_EXPORT void setApplicationFrameworkVersionNumber(double version) noexcept;

}  // namespace ov::platform
