//===- OVVersion.h - version texts ---*- C++ -*-===//
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include "host/OVHostExport.h"

#include <string_view>

/// Reads "MAJOR.MINOR..." into *major and *minor (0 for a missing or non-numeric part);
/// false when the text does not begin with a digit.
OV_HOST_EXPORT bool OVVersionFromString(std::string_view text, int* major, int* minor);
