//===- OVMediaGroupSearch.h - the host's search of a group's media objects ---*- C++ -*-===//
//
// A group is searched the way its manager's search options say (the entry "MovieSearch"
// of searchOptions): the track keys searched (Fields), the search box's hint
// (Placeholder) and the key results are ordered by (Sort; none keeps the group's order).
// An object matches when every word of the query begins a word of one of its fields.
// Words are compared folded: without regard to case, diacritics, width or Unicode
// normalisation ("beyonce" finds "Beyoncé" in NFC or NFD, "cafe" finds "ＣＡＦＥ").
//
// The objects searched are the group's own, in order, or, for a group without objects of
// its own (a folder), the distinct objects of the groups below it, depth first. Their
// folded words are made on the group's first search and kept with the group.
//
// Owns: results share the group's objects. Threads: any; the groups must not change.
//===----------------------------------------------------------------------------===//
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/OVHostExport.h"
#include "host/OVMediaGroup.h"
#include "platform/plist/PlistBuilder.h"

/// The key of a manager's search options whose entry the host's search reads.
inline constexpr std::string_view OVSearchOptionsEntryKey = "MovieSearch";

struct OV_HOST_EXPORT OVSearchOptions {
    std::vector<std::string> fields;
    std::optional<std::string> placeholder;
    std::optional<std::string> sort;

    /// The entry's Fields (texts; others skipped), Placeholder and Sort; none when the
    /// entry is not a dictionary or names no field.
    [[nodiscard]] static std::optional<OVSearchOptions> fromEntry(ov::plist::Value entry);
    /// fromEntry of the searchOptions dictionary's "MovieSearch" entry; none without one.
    [[nodiscard]] static std::optional<OVSearchOptions> fromSearchOptions(
        const std::optional<ov::plist::MutableValue>& searchOptions);
};

class OV_HOST_EXPORT OVMediaGroupSearch {
public:
    /// The matching objects, in the group's order or by options.sort (text folded, numbers
    /// and dates by value, objects without the key last). An empty query matches every
    /// object.
    [[nodiscard]] static std::vector<OVMediaObjectPtr> search(const OVMediaGroup& group, const OVSearchOptions& options,
                                                              std::string_view query);
    /// The query's folded words, each as the search compares it.
    [[nodiscard]] static std::vector<std::string> foldedWords(std::string_view text);
};
