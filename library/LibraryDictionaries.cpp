//===- LibraryDictionaries.cpp - groups and media objects back in the library's own shape ---*- C++ -*-===//
#include "library/LibraryDictionaries.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include "library/LibraryValues.h"
#include "platform/plist/PlistBuilder.h"

namespace ov::library {
namespace {

using ov::plist::MutableValue;

/// The track entries of a pasteboard dictionary: ID → source properties, in order of
/// first appearance, a later object with the same ID replacing the value.
class TrackEntries {
public:
    // Dereferences the ID and the source properties unchecked, so callers must test the object
    // with hasTrack first.
    void add(const OVMediaObject& object) {
        const std::string_view id = *object.ID();
        // The current size is the position a new entry is about to take; a known ID keeps its old
        // one. IDs 7, 9, 7 get positions 0 and 1, and the third object replaces the value at 0.
        const auto [it, isNew] = _index.try_emplace(id, _entries.size());
        if (isNew) _entries.emplace_back(id, object.sourceProperties().value());
        else _entries[it->second].second = object.sourceProperties().value();
    }
    [[nodiscard]] MutableValue build() const {
        MutableValue tracks = MutableValue::dictionary();
        tracks.reserve(_entries.size());
        // The index above made the IDs distinct, so no entry needs searching for.
        for (const auto& [id, properties] : _entries)
            tracks.appendNewEntry(std::string(id), MutableValue::copyOf(properties));
        return tracks;
    }

private:
    // The views point into the objects' ID texts; the caller's list keeps the objects.
    std::unordered_map<std::string_view, std::size_t> _index;
    // Kept beside the index because an unordered_map has no order of its own, and the tracks must
    // come out by first appearance.
    std::vector<std::pair<std::string_view, ov::plist::Value>> _entries;
};

// The conditions run left to right, so a null object is never dereferenced.
bool hasTrack(const OVMediaObjectPtr& object) { return object && object->sourceProperties() && object->ID(); }

void addVersionKeys(MutableValue& result, const LibraryVersionKeys& version) {
    result.set(OVMelvanoMajorVersionKey, MutableValue::integer(1));
    result.set(OVMelvanoMinorVersionKey, MutableValue::integer(1));
    result.set(OVMelvanoFeaturesKey, MutableValue::integer(1));
    // An absent text leaves its key out altogether instead of writing an empty string.
    if (version.applicationVersion)
        result.set(OVMelvanoAppVersionKey, MutableValue::string(*version.applicationVersion));
    if (version.musicFolder) result.set(OVMelvanoMusicFolderKey, MutableValue::string(*version.musicFolder));
}

}  // namespace

ov::plist::Handle dictionaryWithPlaylists(const std::vector<OVMediaGroupPtr>& groups,
                                          const LibraryVersionKeys& version) {
    MutableValue playlists = MutableValue::array();
    // One collection serves all the groups, so a track that sits in several playlists is written
    // once.
    TrackEntries tracks;
    for (const auto& group : groups) {
        // A group without attributes is skipped whole: its tracks are not collected either.
        if (!group || !group->attributes()) continue;
        playlists.append(MutableValue::copyOf(group->attributes().value()));
        for (const auto& object : group->mediaObjects())
            if (hasTrack(object)) tracks.add(*object);
    }
    MutableValue result = MutableValue::dictionary();
    result.set(OVMelvanoPlaylistsKey, std::move(playlists));
    result.set(OVMelvanoTracksKey, tracks.build());
    addVersionKeys(result, version);
    return ov::plist::buildHandle(result);
}

ov::plist::Handle dictionaryWithSongs(const std::vector<OVMediaObjectPtr>& objects, const LibraryVersionKeys& version) {
    TrackEntries tracks;
    // With no usable object this stays empty, and the result still holds one playlist, with no
    // items, and an empty track dictionary.
    MutableValue items = MutableValue::array();
    for (const auto& object : objects) {
        if (!hasTrack(object)) continue;
        // An object listed twice yields two playlist items but a single track entry, so the
        // playlist keeps its repeats.
        tracks.add(*object);
        MutableValue item = MutableValue::dictionary();
        // The item holds the ID as an integer while the track entry is keyed by the full text.
        // "1234" gives 1234, a text without leading digits gives 0, and a value beyond 32 bits
        // stops at the limit.
        item.set(OVMelvanoTrackIDKey, MutableValue::integer(leadingInteger32(*object->ID())));
        items.append(std::move(item));
    }
    MutableValue playlist = MutableValue::dictionary();
    playlist.set(OVMelvanoNameKey, MutableValue::string("Melvano"));
    playlist.set(OVMelvanoPlaylistPersistentIDKey, MutableValue::string("Melvano"));
    playlist.set(OVMelvanoPlaylistItemsKey, std::move(items));
    // The single playlist is wrapped in an array so that the result has the same shape as that of
    // dictionaryWithPlaylists.
    MutableValue playlists = MutableValue::array();
    playlists.append(std::move(playlist));

    MutableValue result = MutableValue::dictionary();
    result.set(OVMelvanoPlaylistsKey, std::move(playlists));
    result.set("Tracks", tracks.build());
    addVersionKeys(result, version);
    return ov::plist::buildHandle(result);
}

}  // namespace ov::library
