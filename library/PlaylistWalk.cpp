//===- PlaylistWalk.cpp - the library dictionary to the flat list of playlist groups ---*- C++ -*-===//
#include "library/PlaylistWalk.h"

#include <string_view>
#include <unordered_map>

#include "library/GroupAncestry.h"
#include "library/LibraryValues.h"
#include "library/PlaylistGroups.h"
#include "library/PlaylistKinds.h"
#include "library/TrackConversion.h"
#include "library/TrackIndex.h"
#include "library/WalkThreads.h"
#include "platform/system/Threads.h"

namespace ov::library {

using ov::plist::Type;
using ov::plist::Value;

namespace {

// Threads take tracks a chunk at a time, so that one slowed by the machine holds up none.
constexpr std::size_t kTracksPerChunk = 1024;

bool isHidden(Value playlist) { return playlist.get(OVMelvanoVisibleKey).asBoolean() == false; }

/// Whether the podcasts and the Quillo playlists are shown: only those two kinds can hide
/// themselves, and a hidden playlist of the kind hides the kind.
struct KindVisibility {
    bool podcasts = true;
    bool quillo = true;
};

KindVisibility kindVisibility(Value playlists, std::size_t count) {
    KindVisibility shown;
    for (std::size_t i = 0; i < count && (shown.podcasts || shown.quillo); ++i) {
        const Value playlist = playlists.at(i);
        if (!playlist.is(Type::Dictionary)) continue;
        const OVGroupType kind = playlistTypeIdentifierFromDictionary(playlist);
        if (kind == &OVMelvanoPodcastPlaylistTypeIdentifier && isHidden(playlist)) shown.podcasts = false;
        else if (kind == &OVMelvanoQuilloPlaylistTypeIdentifier && isHidden(playlist)) shown.quillo = false;
    }
    return shown;
}

/// Every track once; playlists share the objects made here. A large library is converted
/// in chunks on several threads, each also reading its tracks' keys; the index is filled
/// afterwards in file order, so a repeated ID still ends with the later track.
TrackIndex indexTracks(Value tracks, bool showPodcasts, std::size_t parts, const LibraryContext& context) {
    TrackIndex table;
    if (tracks.is(Type::Dictionary)) {
        const std::size_t count = tracks.size();
        table.reserve(count);
        struct Converted {
            OVMediaObjectPtr object;
            std::optional<TrackKey> key;  // none: the track stays out of the index
        };
        std::vector<Converted> converted(count);
        ov::platform::runInChunks(count, 2, parts, kTracksPerChunk, [&](std::size_t from, std::size_t to) {
            TrackConverter converter(context);
            for (std::size_t j = from; j < to; ++j) {
                const Value track = tracks.valueAt(j);
                if (!track.is(Type::Dictionary)) continue;
                ConvertedTrack made = converter.convert(track);
                if (!made.object || !made.object->ID()) continue;
                if (!showPodcasts && made.podcast) continue;
                // The object's ID is the decimal text of this integer: the index keys the integer.
                converted[j] = {std::move(made.object), made.key};
            }
        });
        for (Converted& track : converted)
            if (track.key) table.add(*track.key, std::move(track.object));
    }
    table.finish();
    return table;
}

/// The kinds that stand with the master playlist, in display order, ahead of the rest.
bool isDistinguishedKind(OVGroupType kind) {
    return kind == &OVMelvanoTVShowsPlaylistTypeIdentifier || kind == &OVMelvanoAudioBooksPlaylistTypeIdentifier ||
           kind == &OVMelvanoMusicPlaylistTypeIdentifier || kind == &OVMelvanoMoviesPlaylistTypeIdentifier ||
           kind == &OVMelvanoVideoPlaylistTypeIdentifier || kind == &OVMelvanoFestrelPlaylistTypeIdentifier ||
           kind == &OVMelvanoSavedQuilloPlaylistTypeIdentifier || kind == &OVMelvanoMelvanoUPlaylistTypeIdentifier;
}

}  // namespace

std::vector<OVMediaGroupPtr> playlistsInDictionary(Value library, const LibraryContext& context) {
    std::vector<OVMediaGroupPtr> list;
    const Value playlists = library.get(OVMelvanoPlaylistsKey);
    const std::size_t n = playlists.is(Type::Array) ? playlists.size() : 0;
    const KindVisibility shown = kindVisibility(playlists, n);
    const Value tracks = library.get(OVMelvanoTracksKey);
    const std::size_t parts = walkParts(tracks.size());
    const TrackIndex table = indexTracks(tracks, shown.podcasts, parts, context);

    std::vector<OVMediaGroupPtr> main, folders, smart, other;
    // Parent ID → its children, in library order. The keys view the children's own
    // parent ID texts, which live as long as the groups.
    std::unordered_map<std::string_view, std::vector<OVMediaGroupPtr>> childrenByParent;
    // The groups are made at once, a playlist per thread at a time (the master playlist
    // alone holds a third of the items), and sorted in file order afterwards.
    std::vector<OVMediaGroupPtr> made(n);
    ov::platform::runEachInParts(n, 2, parts, [&](std::size_t i) {
        const Value playlist = playlists.at(i);
        if (playlist.is(Type::Dictionary)) made[i] = playlistFromDictionary(playlist.retain(), table, context);
    });
    for (std::size_t i = 0; i < n; ++i) {
        OVMediaGroupPtr group = std::move(made[i]);
        if (!group || !group->ID()) continue;
        const OVGroupType kind = group->typeIdentifier();
        if (group->parentID()) childrenByParent[*group->parentID()].push_back(group);
        if (main.empty()) {
            main.push_back(std::move(group));
        } else if (kind == &OVMelvanoPurchasedPlaylistTypeIdentifier) {
            main.insert(main.begin() + 1, std::move(group));
        } else if (kind == &OVMelvanoPodcastPlaylistTypeIdentifier) {
            if (shown.podcasts) main.push_back(std::move(group));
        } else if (kind == &OVMelvanoQuilloPlaylistTypeIdentifier) {
            if (shown.quillo) main.push_back(std::move(group));
        } else if (isDistinguishedKind(kind)) {
            main.push_back(std::move(group));
        } else if (kind == &OVMelvanoSmartPlaylistTypeIdentifier) {
            smart.push_back(std::move(group));
        } else if (kind == &OVMelvanoFolderPlaylistTypeIdentifier) {
            folders.push_back(std::move(group));
        } else {
            other.push_back(std::move(group));
        }
    }

    OVMediaGroup::sortByMelvanoPlaylistDisplayOrder(main);
    list.reserve(main.size() + folders.size() + smart.size() + other.size());
    for (auto* part : {&main, &folders, &smart, &other})
        list.insert(list.end(), std::make_move_iterator(part->begin()), std::make_move_iterator(part->end()));

    // Nesting. Persistent IDs may repeat and parent links may loop in a damaged file or in
    // pasteboard data: an edge that would make a group its own descendant is left out, so
    // every traversal ends. A well-formed library loses nothing.
    if (!childrenByParent.empty()) {
        GroupAncestry ancestry;
        for (const auto& group : list) {
            const auto it = childrenByParent.find(*group->ID());
            if (it == childrenByParent.end() || it->second.empty()) continue;
            std::vector<OVMediaGroupPtr> children = it->second;
            OVMediaGroup::sortByMelvanoFoldersBeforePlaylistsDisplayOrder(children);
            std::erase_if(children,
                          [&](const OVMediaGroupPtr& child) { return !ancestry.tryAddEdge(group.get(), child.get()); });
            group->setChildGroups(std::move(children));
        }
    }
    return list;
}

}  // namespace ov::library
