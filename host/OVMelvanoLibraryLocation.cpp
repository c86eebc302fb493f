//===- OVMelvanoLibraryLocation.cpp - the library file the shared preferences name ---*- C++ -*-===//
#include "host/OVMelvanoLibraryLocation.h"

#include "host/OVConstants.h"
#include "platform/URL.h"

// Finds the library file in two steps: one function copies the first entry out of the preferences
// list, the other turns that text into a file path. A step that fails gives none, and later
// entries are not tried instead.
std::optional<std::string> OVFirstMelvanoLibraryEntry(ov::platform::PreferencesStore& store) {
    const ov::plist::Handle list = store.valueForKey(OVTavrosPrefsMelvanoKey, OVTavrosPrefsDomainName);
    const ov::plist::Value value = list.value();
    if (!value.is(ov::plist::Type::Array) || value.size() == 0) return std::nullopt;
    const std::optional<std::string_view> entry = value.at(0).asString();
    if (!entry) return std::nullopt;
    // Copied because the view belongs to the document that list holds only until return.
    return std::string(*entry);
}

std::optional<std::string> OVMelvanoLibraryFilePath(ov::platform::PreferencesStore& store) {
    const std::optional<std::string> entry = OVFirstMelvanoLibraryEntry(store);
    if (!entry || entry->empty()) return std::nullopt;
    const auto url = ov::platform::OVURL::parse(*entry);
    if (!url || !url->isFileURL()) return std::nullopt;
    std::optional<std::string> path = url->path();
    if (!path || path->empty()) return std::nullopt;
    return path;
}
