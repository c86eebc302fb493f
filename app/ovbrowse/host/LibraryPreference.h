//===- LibraryPreference.h - what the shared preferences say about the library ---*- C++ -*-===//
//
// The plug-in stays quiet when its preferences name no usable library; ovbrowse tells
// the user why, in one line: the preferences file (its path) is missing, malformed (line
// and column), lacks the list, or its first entry is not a usable file URL (shown, with
// the corrected URL when it is a plain path or a URL with unencoded characters). The
// entry is read by the host's one reader (OVReadLibraryEntry), under the rules of the
// plug-in's construction.
//
// Owns: its values. Threads: the main thread (the preferences store is the process's).
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>

namespace ov::app::browse {

struct LibraryPreference {
    enum class State {
        Usable,     ///< a file URL that names an existing regular file
        NoFile,     ///< the preferences file does not exist
        Malformed,  ///< it does not read as a property list of a dictionary
        NoEntry,    ///< no list, an empty list, or a first entry that is no text
        Unusable,   ///< the first entry names no library the plug-in can use
    };
    State state = State::NoFile;
    std::string file;                  ///< the preferences file's path as shown (~/… in the home folder)
    std::optional<std::string> entry;  ///< the first entry, when it is a text
    std::optional<std::string> path;   ///< the library path it names (a file URL's path)
    std::string problem;               ///< why it is not usable, one line; empty when Usable
};

/// The shared preferences as the store sees them now: the domain it has cached (what the
/// plug-in read when it was made), read afresh only to describe a damaged file.
[[nodiscard]] LibraryPreference readLibraryPreference();

/// The correctly encoded file URL of path (made absolute).
[[nodiscard]] std::string fileURLForPath(const std::string& path);

}  // namespace ov::app::browse
