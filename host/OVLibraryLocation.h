//===- OVLibraryLocation.h - where the shared preferences say the library is ---*- C++ -*-===//
//
// The shared domain lists the player's library files; only the first entry counts. Its
// three readers (construction, following the preferences when automatic reload is
// switched on, and a change of the preferences file) take that entry differently, so
// the entry is classified once here and each reader applies its own rules to it.
// Hosts (ovbrowse) use the same classification to tell the user what they found.
//
// Owns: nothing beyond its values. Threads: any; the store takes its own lock.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>

#include "host/OVHostExport.h"
#include "platform/services/Preferences.h"

/// The first entry of the shared list of library files, as found.
struct OV_HOST_EXPORT OVLibraryEntry {
    enum class Kind {
        Missing,             ///< no list, an empty list, or a list or first entry of another type
        EmptyText,           ///< ""
        FileURL,             ///< a file URL with a path
        FileURLWithoutPath,  ///< a file URL with no path ("file://host")
        OtherText,           ///< not a file URL, or no URL at all
    };
    Kind kind = Kind::Missing;
    std::string text;                 ///< the entry itself (empty when Missing)
    std::optional<std::string> path;  ///< the file URL's decoded path (FileURL only)
};

/// How a reader turns the entry into a library path.
enum class OVLibraryEntryRules {
    Construction,        ///< only a file URL with a path names the library
    FollowPreferences,   ///< any text names it; a file URL gives its path (or none)
    PreferencesChanged,  ///< as FollowPreferences, but a missing or empty entry changes nothing
};

/// A library path or none; the outer none means "no answer: leave the path as it is".
using OVLibraryPathAnswer = std::optional<std::optional<std::string>>;

/// Reads the first entry from the store as it is cached now (callers synchronise first
/// when they need the file as it is on disk).
[[nodiscard]] OV_HOST_EXPORT OVLibraryEntry OVReadLibraryEntry(ov::platform::PreferencesStore& store);

/// The library path that rules give for entry.
[[nodiscard]] OV_HOST_EXPORT OVLibraryPathAnswer OVLibraryPathForEntry(const OVLibraryEntry& entry,
                                                                       OVLibraryEntryRules rules);
