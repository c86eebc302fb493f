//===- OVMelvanoPluginPlaylists.cpp - playlist kinds and playlist groups ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

#include "library/LibraryValues.h"
#include "library/TrackIndex.h"

using ov::library::hasKey;
using ov::library::isMarkerSet;

namespace {

// Kinds are identified by the address of a shared identifier object, so callers compare the
// pointers, as playlistWithTracks does for podcasts.
struct KindMarker {
    std::string_view key;
    const OVTypeIdentifier* kind;
};

// The first marker that is set decides; the order matters (a master playlist may also be
// marked as music).
const KindMarker kKindMarkers[] = {
    {"Master", &OVMelvanoRootGroupTypeIdentifier},
    {"Purchased Music", &OVMelvanoPurchasedPlaylistTypeIdentifier},
    {"Festrel", &OVMelvanoFestrelPlaylistTypeIdentifier},
    {"Podcasts", &OVMelvanoPodcastPlaylistTypeIdentifier},
    {"Videos", &OVMelvanoVideoPlaylistTypeIdentifier},
    {"Folder", &OVMelvanoFolderPlaylistTypeIdentifier},
    {"Movies", &OVMelvanoMoviesPlaylistTypeIdentifier},
    {"Zumo Games", &OVMelvanoZumoGamesPlaylistTypeIdentifier},
    {"TV Shows", &OVMelvanoTVShowsPlaylistTypeIdentifier},
    {"Audiobooks", &OVMelvanoAudioBooksPlaylistTypeIdentifier},
    {"Music", &OVMelvanoMusicPlaylistTypeIdentifier},
};

}  // namespace

// The marker table goes first and the weaker signs follow, so a dictionary with Folder set and
// both smart keys present is a folder, not a smart playlist. With no match at all it is a plain
// playlist.
OVGroupType OVMelvanoPlugin::playlistTypeIdentifierFromDictionary(ov::plist::Value playlist) const {
    for (const KindMarker& marker : kKindMarkers)
        if (isMarkerSet(playlist, marker.key)) return marker.kind;
    // A missing number compares unequal to 26.0 and falls through to the next test.
    if (ov::library::numberFor(playlist, ov::library::kDistinguishedKindKey) == 26.0)
        return &OVMelvanoQuilloPlaylistTypeIdentifier;
    if (isMarkerSet(playlist, "Quillo Track ID")) return &OVMelvanoSavedQuilloPlaylistTypeIdentifier;
    // Both keys are required; a playlist with just one of them goes on to the tests below.
    if (hasKey(playlist, "Smart Criteria") && hasKey(playlist, "Smart Info")) return &OVMelvanoSmartPlaylistTypeIdentifier;
    if (hasKey(playlist, "MelvanoU")) return &OVMelvanoMelvanoUPlaylistTypeIdentifier;
    return &OVMelvanoPlaylistTypeIdentifier;
}

// The cast lets the const playlist builders reach the icon lookup.
OVImagePtr OVMelvanoPlugin::groupIcon(OVGroupType kind) const {
    return const_cast<OVMelvanoPlugin*>(this)->iconForMediaGroupTypeIdentifier(kind);
}

// Shared body of both playlistFromDictionary overloads. find turns a track ID value into a pointer
// to the table's own shared pointer, or null. Those pointers are kept until the copy loop, so the
// table must not change during the call. A playlist without a name gives null; one without an item
// array gives a group with no objects.
template <class Find>
OVMediaGroupPtr OVMelvanoPlugin::playlistWithTracks(const ov::plist::Handle& playlist, const Find& find) const {
    const ov::plist::Value dict = playlist.value();
    const OVGroupType kind = playlistTypeIdentifierFromDictionary(dict);
    auto name = ov::library::ownedTextFor(dict, OVMelvanoNameKey);
    if (!name) return nullptr;
    auto group = std::make_shared<OVMediaGroup>(kind);

    const ov::plist::Value items = dict.get(OVMelvanoPlaylistItemsKey);
    const std::size_t count = items.is(ov::plist::Type::Array) ? items.size() : 0;
    // Found first, copied after: each copy writes a reference count somewhere in the
    // objects' memory, and a miss there per item was most of the walk's time, so the
    // counts are fetched a few items ahead (make_shared puts each next to its object).
    std::vector<const OVMediaObjectPtr*> found;
    found.reserve(count);
    // Unknown tracks are skipped, while order and repeats stay: IDs 5, 9, 5 with 9 unknown give
    // the object of 5 twice.
    for (std::size_t i = 0; i < count; ++i)
        if (const OVMediaObjectPtr* object = find(items.at(i).get(OVMelvanoTrackIDKey))) found.push_back(object);
    std::vector<OVMediaObjectPtr> objects;
    objects.reserve(found.size());
    constexpr std::size_t ahead = 8;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // With 20 objects found, i = 0 prefetches number 8 and i = 11 the last, number 19; from 12
        // on the check prevents reading past the end.
        if (i + ahead < found.size())
            __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(found[i + ahead]->get()) - 16), 1);
        objects.push_back(*found[i]);
    }

    group->setName(std::move(name));
    group->setID(ov::library::ownedTextFor(dict, OVMelvanoPlaylistPersistentIDKey));
    group->setParentID(ov::library::ownedTextFor(dict, OVMelvanoParentPersistentIDKey));
    group->setMediaObjects(std::move(objects));

    // The group's own objects must be set by now, and the subscription groups must exist before
    // objects can be taken from them.
    if (kind == &OVMelvanoPodcastPlaylistTypeIdentifier) {
        createPodcastSubscriptionGroups(*group);
        takeMediaObjectsFromChildGroups(*group);
    }

    group->setIcon(groupIcon(kind));
    // The movie tree later reads the videos marker and the parent and persistent IDs from these
    // attributes.
    group->setAttributes(playlist);
    return group;
}

// Looks tracks up by the decimal text of their ID; an ID that yields no such text counts as
// unknown.
OVMediaGroupPtr OVMelvanoPlugin::playlistFromDictionary(const ov::plist::Handle& playlist, const OVTrackTable& tracks) const {
    return playlistWithTracks(playlist, [&](ov::plist::Value trackID) -> const OVMediaObjectPtr* {
        ov::library::IntegerTextBuffer buf;
        const auto id = ov::library::integerText(trackID, buf);
        if (!id) return nullptr;
        const auto it = tracks.find(*id);
        return it == tracks.end() ? nullptr : &it->second;
    });
}

// The walk's variant: it looks up by integer key, without making a text for each item.
OVMediaGroupPtr OVMelvanoPlugin::playlistFromDictionary(const ov::plist::Handle& playlist, const ov::library::TrackIndex& tracks) const {
    return playlistWithTracks(playlist, [&](ov::plist::Value trackID) -> const OVMediaObjectPtr* {
        const auto key = ov::library::trackKey(trackID);
        return key ? tracks.find(*key) : nullptr;
    });
}
