//===- SearchOptions.cpp - the search options of each group ---*- C++ -*-===//
#include "ui/SearchOptions.h"

#include "host/OVConstants.h"
#include "host/OVMediaGroupSearch.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistReader.h"

namespace ov::ui {
namespace {

// Which entry of the resource stands in for "MovieSearch" for this kind; none keeps the
// resource as written. Kinds are compared by identity.
std::optional<std::string_view> sourceKeyFor(const OVMediaGroup* group) {
    if (!group) return std::nullopt;
    const OVGroupType kind = group->typeIdentifier();
    if (kind == &OVMelvanoMusicPlaylistTypeIdentifier || kind == &OVMelvanoRootGroupTypeIdentifier)
        return "MusicLibrarySearch";
    if (kind == &OVMelvanoAudioBooksPlaylistTypeIdentifier || kind == &OVMelvanoPodcastPlaylistTypeIdentifier)
        return "PodcastsSearch";
    return std::nullopt;
}

}  // namespace

std::optional<ov::plist::MutableValue> searchOptions(const PluginView& view, const OVMediaGroup* group) {
    const std::shared_ptr<ov::platform::Bundle> bundle = view.bundle();
    if (!bundle) return std::nullopt;
    const std::optional<std::string> path = bundle->pathForResource("SearchOptions", "plist");
    if (!path) return std::nullopt;
    // Read on every call and never kept: each caller gets a dictionary of its own to change.
    ov::plist::ReadResult read = ov::plist::readFile(*path);
    if (!read || !read.root().is(ov::plist::Type::Dictionary)) return std::nullopt;
    const ov::plist::Value resource = read.root();

    ov::plist::MutableValue options = ov::plist::MutableValue::dictionary();
    options.reserve(resource.size());
    for (std::size_t i = 0; i < resource.size(); ++i)
        options.set(resource.keyAt(i), ov::plist::MutableValue::copyOf(resource.valueAt(i)));
    const std::optional<std::string_view> sourceKey = sourceKeyFor(group);
    // A resource without the entry leaves "MovieSearch" as written.
    if (const ov::plist::Value source = sourceKey ? resource.get(*sourceKey) : ov::plist::Value{})
        options.set(OVSearchOptionsEntryKey, ov::plist::MutableValue::copyOf(source));
    return options;
}

}  // namespace ov::ui
