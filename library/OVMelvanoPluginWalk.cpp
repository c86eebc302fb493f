//===- OVMelvanoPluginWalk.cpp - the library dictionary to the flat list of playlist groups ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

#include <exception>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "library/GroupAncestry.h"
#include "library/LibraryValues.h"
#include "library/TrackIndex.h"

using ov::plist::Type;
using ov::plist::Value;

namespace {

bool isHidden(Value playlist) {
    return playlist.get(OVMelvanoVisibleKey).asBoolean() == false;
}

// Below this a second thread costs more than it saves.
constexpr std::size_t kSplitTracks = 20000;

/// Runs convert(0, half) here and convert(half, count) on a second thread when count is
/// large; a failure on either side is rethrown here once both are done.
template <class Convert>
void convertInTwoHalves(std::size_t count, const Convert& convert) {
    if (count >= kSplitTracks) {
        const std::size_t half = count / 2;
        std::exception_ptr secondFailure;
        std::thread second;
        try {
            second = std::thread([&] {
                try {
                    convert(half, count);
                } catch (...) {
                    secondFailure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No second thread: all on this one.
        }
        if (second.joinable()) {
            std::exception_ptr firstFailure;
            try {
                convert(0, half);
            } catch (...) {
                firstFailure = std::current_exception();
            }
            second.join();
            if (firstFailure) std::rethrow_exception(firstFailure);
            if (secondFailure) std::rethrow_exception(secondFailure);
            return;
        }
    }
    convert(0, count);
}

}  // namespace

std::vector<OVMediaGroupPtr> OVMelvanoPlugin::playlistsInDictionary(Value library) const {
    std::vector<OVMediaGroupPtr> list;
    const Value tracks = library.get(OVMelvanoTracksKey);
    const Value playlists = library.get(OVMelvanoPlaylistsKey);
    const std::size_t n = playlists.is(Type::Array) ? playlists.size() : 0;

    // Visibility: only the podcasts and Quillo playlists can hide their kind.
    bool showPodcasts = true;
    bool showQuillo = true;
    for (std::size_t i = 0; i < n && (showPodcasts || showQuillo); ++i) {
        const Value playlist = playlists.at(i);
        if (!playlist.is(Type::Dictionary)) continue;
        const OVGroupType kind = playlistTypeIdentifierFromDictionary(playlist);
        if (kind == &OVMelvanoPodcastPlaylistTypeIdentifier && isHidden(playlist)) showPodcasts = false;
        else if (kind == &OVMelvanoQuilloPlaylistTypeIdentifier && isHidden(playlist)) showQuillo = false;
    }

    // Every track once; playlists share the objects made here. A large library is
    // converted in two halves at once; the index is filled afterwards in file order, so
    // a repeated ID still ends with the later track.
    ov::library::TrackIndex table;
    if (tracks.is(Type::Dictionary)) {
        const std::size_t count = tracks.size();
        table.reserve(count);
        std::vector<OVMediaObjectPtr> objects(count);
        auto convert = [&](std::size_t from, std::size_t to) {
            TrackContext context;
            for (std::size_t j = from; j < to; ++j) {
                const Value track = tracks.valueAt(j);
                if (track.is(Type::Dictionary)) objects[j] = playlistTrackFromDictionary(track.retain(), context);
            }
        };
        convertInTwoHalves(count, convert);
        for (std::size_t j = 0; j < count; ++j) {
            OVMediaObjectPtr& object = objects[j];
            if (!object || !object->ID()) continue;
            const Value track = tracks.valueAt(j);
            if (!showPodcasts && ov::library::isMarkerSet(track, OVMelvanoPodcastKey)) continue;
            // The object's ID is the decimal text of this integer: the index keys the integer.
            const auto key = ov::library::trackKey(track.get(OVMelvanoTrackIDKey));
            if (key) table.add(*key, std::move(object));
        }
    }
    table.finish();

    std::vector<OVMediaGroupPtr> main, folders, smart, other;
    // Parent ID → its children, in library order. The keys view the children's own
    // parent ID texts, which live as long as the groups.
    std::unordered_map<std::string_view, std::vector<OVMediaGroupPtr>> childrenByParent;
    for (std::size_t i = 0; i < n; ++i) {
        const Value playlist = playlists.at(i);
        if (!playlist.is(Type::Dictionary)) continue;
        OVMediaGroupPtr group = playlistFromDictionary(playlist.retain(), table);
        if (!group || !group->ID()) continue;
        const OVGroupType kind = group->typeIdentifier();
        if (group->parentID()) childrenByParent[*group->parentID()].push_back(group);
        if (main.empty()) {
            main.push_back(std::move(group));
        } else if (kind == &OVMelvanoPurchasedPlaylistTypeIdentifier) {
            main.insert(main.begin() + 1, std::move(group));
        } else if (kind == &OVMelvanoPodcastPlaylistTypeIdentifier) {
            if (showPodcasts) main.push_back(std::move(group));
        } else if (kind == &OVMelvanoTVShowsPlaylistTypeIdentifier || kind == &OVMelvanoAudioBooksPlaylistTypeIdentifier ||
                   kind == &OVMelvanoMusicPlaylistTypeIdentifier || kind == &OVMelvanoMoviesPlaylistTypeIdentifier ||
                   kind == &OVMelvanoVideoPlaylistTypeIdentifier || kind == &OVMelvanoFestrelPlaylistTypeIdentifier) {
            main.push_back(std::move(group));
        } else if (kind == &OVMelvanoSmartPlaylistTypeIdentifier) {
            smart.push_back(std::move(group));
        } else if (kind == &OVMelvanoFolderPlaylistTypeIdentifier) {
            folders.push_back(std::move(group));
        } else if (kind == &OVMelvanoQuilloPlaylistTypeIdentifier) {
            if (showQuillo) main.push_back(std::move(group));
        } else if (kind == &OVMelvanoSavedQuilloPlaylistTypeIdentifier || kind == &OVMelvanoMelvanoUPlaylistTypeIdentifier) {
            main.push_back(std::move(group));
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
        ov::library::GroupAncestry ancestry;
        for (const auto& group : list) {
            const auto it = childrenByParent.find(*group->ID());
            if (it == childrenByParent.end() || it->second.empty()) continue;
            std::vector<OVMediaGroupPtr> children = it->second;
            OVMediaGroup::sortByMelvanoFoldersBeforePlaylistsDisplayOrder(children);
            std::erase_if(children, [&](const OVMediaGroupPtr& child) { return !ancestry.tryAddEdge(group.get(), child.get()); });
            group->setChildGroups(std::move(children));
        }
    }
    return list;
}
