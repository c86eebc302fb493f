//===- OVMelvanoPluginSearch.cpp - the search options of each group ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

#include "host/OVMediaGroupSearch.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistReader.h"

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

ov::plist::Handle OVMelvanoPlugin::searchOptions(const OVMediaGroup* group) const {
    const std::shared_ptr<ov::platform::Bundle> bundle = pluginBundle();
    if (!bundle) return {};
    const std::optional<std::string> path = bundle->pathForResource("SearchOptions", "plist");
    if (!path) return {};
    // Read on every call and never kept: each caller gets a document of its own.
    ov::plist::ReadResult read = ov::plist::readFile(*path);
    if (!read || !read.root().is(ov::plist::Type::Dictionary)) return {};
    const ov::plist::Value resource = read.root();

    const std::optional<std::string_view> sourceKey = sourceKeyFor(group);
    const ov::plist::Value source = sourceKey ? resource.get(*sourceKey) : ov::plist::Value{};
    // A resource without the entry leaves "MovieSearch" as written.
    if (source.isNone()) return resource.retain();

    ov::plist::MutableValue options = ov::plist::MutableValue::dictionary();
    for (std::size_t i = 0; i < resource.size(); ++i)
        options.set(resource.keyAt(i), ov::plist::MutableValue::copyOf(resource.valueAt(i)));
    options.set(OVSearchOptionsEntryKey, ov::plist::MutableValue::copyOf(source));
    return ov::plist::buildHandle(options);
}
