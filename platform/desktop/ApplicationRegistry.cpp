//===- ApplicationRegistry.cpp - installed applications by creator code ---*- C++ -*-===//
#include "platform/desktop/ApplicationRegistry.h"

#include "platform/plist/PlistReader.h"
#include "platform/services/Preferences.h"

namespace ov::platform {

// Looks up installed applications in a property list, by creator code in findApplication and by
// name in registeredDesktopEntry. The code's four bytes, highest first, form the dictionary key:
// for 0x6D6C7668 the first shift is 24 and gives 0x6D, 'm'.
std::string creatorCodeText(std::uint32_t creator) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>((creator >> (24 - 8 * i)) & 0xFF);
    return text;
}

std::string applicationRegistryPath() { return PreferencesStore::standard().folder() + "/applications.plist"; }

std::optional<std::string> findApplication(std::uint32_t creator, std::optional<std::string_view> bundleIdentifier,
                                           std::optional<std::string_view> name) {
    const plist::ReadResult registry = plist::readFile(applicationRegistryPath());
    const plist::Value entry = registry.root().get(creatorCodeText(creator));
    const auto path = entry.get("Path").asString();
    if (!path || path->empty()) return std::nullopt;
    // An entry without this key yields no string, which compares unequal to the one asked for, so
    // it is rejected as well.
    if (bundleIdentifier && entry.get("Bundle Identifier").asString() != *bundleIdentifier) return std::nullopt;
    if (name && entry.get("Name").asString() != *name) return std::nullopt;
    return std::string(*path);
}

std::optional<std::string> registeredDesktopEntry(std::string_view name) {
    const plist::ReadResult registry = plist::readFile(applicationRegistryPath());
    const plist::Value root = registry.root();
    for (std::size_t i = 0; i < root.size(); ++i) {
        const plist::Value entry = root.valueAt(i);
        if (entry.get("Name").asString() != name) continue;
        const auto file = entry.get("Desktop Entry").asString();
        // A matching name without a file does not end the search; a later entry with the same name
        // can still supply one.
        if (file && !file->empty()) return std::string(*file);
    }
    return std::nullopt;
}

}  // namespace ov::platform
