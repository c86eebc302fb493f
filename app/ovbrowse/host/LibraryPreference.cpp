//===- LibraryPreference.cpp - the shared preferences' library entry, explained ---*- C++ -*-===//
#include "app/ovbrowse/host/LibraryPreference.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "host/OVConstants.h"
#include "host/OVLibraryLocation.h"
#include "platform/plist/PlistReader.h"
#include "platform/services/Preferences.h"
#include "platform/system/Files.h"
#include "platform/system/URL.h"

namespace ov::app::browse {
namespace {

constexpr std::string_view kFileScheme = "file://";

// What the user most likely meant by an entry that is no usable file URL: a plain path,
// or a file URL whose characters were not percent-encoded.
std::optional<std::string> correctedURL(const std::string& entry) {
    if (entry.starts_with('/')) return fileURLForPath(entry);
    if (entry.starts_with(kFileScheme) && entry.size() > kFileScheme.size() && entry[kFileScheme.size()] == '/')
        return fileURLForPath(entry.substr(kFileScheme.size()));
    return std::nullopt;
}

}  // namespace

std::string fileURLForPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    std::string text = ec ? path : absolute.lexically_normal().string();
    return ov::platform::URL::fileURLWithPath(text).absoluteString();
}

LibraryPreference readLibraryPreference() {
    LibraryPreference found;
    found.file = OVTavrosPrefsPath();
    const std::string file = OVTavrosPrefsFilePath();
    const std::string key(OVTavrosPrefsMelvanoKey);
    if (!ov::platform::fileExists(file)) {
        found.state = LibraryPreference::State::NoFile;
        found.problem = "the preferences file " + found.file + " does not exist";
        return found;
    }
    // The entry as the store has it (as the plug-in read it, when it has been made); the
    // store reads a damaged file as no domain, so only then is the file read again, for
    // the reader to say where it is damaged.
    const OVLibraryEntry entry = OVReadLibraryEntry(ov::platform::PreferencesStore::standard());
    using Kind = OVLibraryEntry::Kind;
    if (entry.kind == Kind::Missing) {
        ov::plist::ReadResult read = ov::plist::readFile(file);
        if (!read || !read.root().is(ov::plist::Type::Dictionary)) {
            found.state = LibraryPreference::State::Malformed;
            found.problem =
                found.file + ": " + (read ? std::string("not a dictionary of preferences") : read.error.describe());
            return found;
        }
        found.state = LibraryPreference::State::NoEntry;
        found.problem = found.file + " has no " + key + " list with a text first";
        return found;
    }
    found.entry = entry.text;
    found.state = LibraryPreference::State::Unusable;
    const std::string shown = "the first entry of " + key + " in " + found.file + ", '" + entry.text + "',";
    if (entry.kind == Kind::EmptyText) {
        found.problem = shown + " is empty";
    } else if (entry.kind == Kind::FileURLWithoutPath) {
        found.problem = shown + " is a file URL without a path";
    } else if (entry.kind == Kind::OtherText) {
        found.problem = shown + " is not a file URL";
        if (std::optional<std::string> url = correctedURL(entry.text)) found.problem += "; write " + *url;
    } else {
        found.path = entry.path;
        struct stat st {};
        if (::stat(entry.path->c_str(), &st) != 0) {
            found.problem = shown + " names " + *entry.path + ", which does not exist";
        } else if (S_ISDIR(st.st_mode)) {
            found.problem = shown + " names the folder " + *entry.path + ", not a library file";
        } else if (!S_ISREG(st.st_mode)) {
            found.problem = shown + " names " + *entry.path + ", which is not a regular file";
        } else {
            found.state = LibraryPreference::State::Usable;
        }
    }
    return found;
}

}  // namespace ov::app::browse
