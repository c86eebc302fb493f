//===- PlaylistGroups.cpp - playlist dictionaries to host groups ---*- C++ -*-===//
#include "library/PlaylistGroups.h"

#include <cstdint>
#include <vector>

#include "library/LibraryValues.h"
#include "library/PlaylistKinds.h"
#include "library/PodcastSubscriptions.h"
#include "library/TrackIndex.h"

namespace ov::library {
namespace {

/// How many items ahead the copy loop fetches reference counts.
constexpr std::size_t kPrefetchDistance = 8;

/// The shared body: find(item's "Track ID" value) gives a const OVMediaObjectPtr*, or nullptr.
template <class Find>
OVMediaGroupPtr playlistWithTracks(const ov::plist::Handle& playlist, const Find& find, const LibraryContext& context) {
    const ov::plist::Value dict = playlist.value();
    const OVGroupType kind = playlistTypeIdentifierFromDictionary(dict);
    auto name = ownedTextFor(dict, OVMelvanoNameKey);
    if (!name) return nullptr;
    auto group = std::make_shared<OVMediaGroup>(kind);

    const ov::plist::Value items = dict.get(OVMelvanoPlaylistItemsKey);
    const std::size_t count = items.is(ov::plist::Type::Array) ? items.size() : 0;
    // Found first, copied after: each copy writes a reference count somewhere in the
    // objects' memory, and a miss there per item was most of the walk's time, so the
    // counts are fetched a few items ahead (make_shared puts each next to its object).
    std::vector<const OVMediaObjectPtr*> found;
    found.reserve(count);
    const std::optional<std::uint32_t> trackIDNumber = items.keyNumber(OVMelvanoTrackIDKey);
    for (std::size_t i = 0; i < count; ++i)
        if (const OVMediaObjectPtr* object = find(trackIDOf(items.at(i), trackIDNumber))) found.push_back(object);
    std::vector<OVMediaObjectPtr> objects;
    objects.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i + kPrefetchDistance < found.size())
            __builtin_prefetch(reinterpret_cast<const void*>(
                                   reinterpret_cast<std::uintptr_t>(found[i + kPrefetchDistance]->get()) - 16),
                               1);
        objects.push_back(*found[i]);
    }

    group->setName(std::move(name));
    group->setID(ownedTextFor(dict, OVMelvanoPlaylistPersistentIDKey));
    group->setParentID(ownedTextFor(dict, OVMelvanoParentPersistentIDKey));
    group->setMediaObjects(std::move(objects));

    if (kind == &OVMelvanoPodcastPlaylistTypeIdentifier) {
        createPodcastSubscriptionGroups(*group, context);
        takeMediaObjectsFromChildGroups(*group);
    }

    group->setIcon(context.groupIcon(kind));
    group->setAttributes(playlist);
    return group;
}

}  // namespace

OVMediaGroupPtr playlistFromDictionary(const ov::plist::Handle& playlist, const TrackTable& tracks,
                                       const LibraryContext& context) {
    return playlistWithTracks(
        playlist,
        [&](ov::plist::Value trackID) -> const OVMediaObjectPtr* {
            IntegerTextBuffer buf;
            const auto id = integerText(trackID, buf);
            if (!id) return nullptr;
            const auto it = tracks.find(*id);
            return it == tracks.end() ? nullptr : &it->second;
        },
        context);
}

OVMediaGroupPtr playlistFromDictionary(const ov::plist::Handle& playlist, const TrackIndex& tracks,
                                       const LibraryContext& context) {
    return playlistWithTracks(
        playlist,
        [&](ov::plist::Value trackID) -> const OVMediaObjectPtr* {
            const auto key = trackKey(trackID);
            return key ? tracks.find(*key) : nullptr;
        },
        context);
}

}  // namespace ov::library
