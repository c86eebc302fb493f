//===- DesktopEntry.h - desktop entry files of installed applications ---*- C++ -*-===//
//
// Reads the [Desktop Entry] group of ".desktop" files and finds applications among them
// as the desktop does: $XDG_DATA_HOME/applications (default ~/.local/share/applications)
// first, then each $XDG_DATA_DIRS/applications (default /usr/local/share:/usr/share); an
// entry of a folder earlier in that order hides every entry with the same desktop file ID
// after it, also when it is hidden or broken itself.
//
// Owns: nothing; entries are plain values. Threads: any; files are read on every call.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

struct OV_PLATFORM_EXPORT DesktopEntry {
    std::string path;  // the file
    std::string id;    // desktop file ID: path below applications/, '/' turned into '-'
    std::string type;
    std::string name;           // the untranslated Name
    std::string localizedName;  // Name[locale] for the user's language (desktopLanguageNames), else Name
    std::string exec;           // the Exec value with the key file's escapes undone
    std::string tryExec;
    std::string workingFolder;  // Path
    std::string icon;
    std::vector<std::string> mimeTypes;
    bool hidden = false;
    bool dbusActivatable = false;
    bool terminal = false;  // Terminal=true: the program runs in a terminal emulator
};

/// Reads the [Desktop Entry] group of the file at path; none when the file cannot be read
/// or has no such group. id is stored as given.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<DesktopEntry> readDesktopEntry(const std::string& path,
                                                                              std::string id = {});

/// The application folders in the order of precedence.
[[nodiscard]] OV_PLATFORM_EXPORT std::vector<std::string> applicationFolders();

/// Type=Application, not Hidden, an Exec line or D-Bus activation, and TryExec (when
/// given) names a program that exists.
[[nodiscard]] OV_PLATFORM_EXPORT bool isLaunchable(const DesktopEntry& entry);

/// The first launchable application whose Name is name.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<DesktopEntry> findApplicationNamed(std::string_view name);

/// The launchable application that handles mimeType: the first one named under [Default
/// Applications] in the mimeapps.list files ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, then the
/// application folders), else the first entry whose MimeType lists it.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<DesktopEntry> defaultApplicationForType(std::string_view mimeType);

/// The D-Bus name and object path of a D-Bus activatable entry ("org.example.App" and
/// "/org/example/App").
[[nodiscard]] OV_PLATFORM_EXPORT std::string applicationBusName(const DesktopEntry& entry);
[[nodiscard]] OV_PLATFORM_EXPORT std::string applicationObjectPath(const DesktopEntry& entry);

}  // namespace ov::platform
