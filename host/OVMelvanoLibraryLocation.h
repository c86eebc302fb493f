//===- OVMelvanoLibraryLocation.h - the library file the shared preferences name ---*- C++ -*-===//
//
// The shared domain OVTavrosPrefsDomainName lists the player's library files under
// OVTavrosPrefsMelvanoKey; only the first entry counts. Everything that must find the
// same library as the plug-in reads it here.
//
// Owns: nothing. Threads: any (the store locks its cache).
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>

#include "platform/Preferences.h"

/// The first entry of the list; none when the list is not an array, is empty, or its
/// first entry is not a text.
[[nodiscard]] std::optional<std::string> OVFirstMelvanoLibraryEntry(ov::platform::PreferencesStore& store);

/// The library file's path when the first entry is a file URL with a non-empty path;
/// none otherwise.
[[nodiscard]] std::optional<std::string> OVMelvanoLibraryFilePath(ov::platform::PreferencesStore& store);
