//===- OVLibraryLocation.cpp - where the shared preferences say the library is ---*- C++ -*-===//
#include "host/OVLibraryLocation.h"

#include "host/OVConstants.h"
#include "platform/system/URL.h"

// Classification and decision are split: the first function sorts the list's first entry into a
// kind and keeps its text, and the second turns that kind into a path answer under the caller's
// rules. Early returns before the text is stored leave the entry Missing.
OVLibraryEntry OVReadLibraryEntry(ov::platform::PreferencesStore& store) {
    OVLibraryEntry entry;
    const ov::plist::Handle list = store.valueForKey(OVTavrosPrefsMelvanoKey, OVTavrosPrefsDomainName);
    const ov::plist::Value value = list.value();
    // The player writes a list of texts; anything else is no list at all.
    if (!value.is(ov::plist::Type::Array) || value.size() == 0) return entry;
    const std::optional<std::string_view> text = value.at(0).asString();
    if (!text) return entry;
    entry.text = std::string(*text);
    if (text->empty()) {
        entry.kind = OVLibraryEntry::Kind::EmptyText;
        return entry;
    }
    const auto url = ov::platform::URL::parse(*text);
    if (!url || !url->isFileURL()) {
        entry.kind = OVLibraryEntry::Kind::OtherText;
        return entry;
    }
    // The kind follows from whether a path came out, so a FileURL entry made here has one.
    entry.path = url->path();
    entry.kind = entry.path ? OVLibraryEntry::Kind::FileURL : OVLibraryEntry::Kind::FileURLWithoutPath;
    return entry;
}

OVLibraryPathAnswer OVLibraryPathForEntry(const OVLibraryEntry& entry, OVLibraryEntryRules rules) {
    using Kind = OVLibraryEntry::Kind;
    using Path = std::optional<std::string>;
    switch (entry.kind) {
    case Kind::FileURL: return Path(entry.path);
    case Kind::FileURLWithoutPath:
        if (rules == OVLibraryEntryRules::Construction) return std::nullopt;
        return Path();
    case Kind::Missing:
        if (rules == OVLibraryEntryRules::FollowPreferences) return Path();
        return std::nullopt;
    case Kind::EmptyText:
    case Kind::OtherText:
        if (rules == OVLibraryEntryRules::Construction) return std::nullopt;
        if (rules == OVLibraryEntryRules::PreferencesChanged && entry.kind == Kind::EmptyText) return std::nullopt;
        // The text is passed on verbatim, so under FollowPreferences an empty entry yields an
        // empty string, not an absent path.
        return Path(entry.text);
    }
    return std::nullopt;
}
