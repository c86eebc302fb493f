//===- MovieTree.cpp - the separate tree of the library's videos ---*- C++ -*-===//
#include "library/MovieTree.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "library/GroupAncestry.h"
#include "library/LibraryValues.h"
#include "library/PodcastSubscriptions.h"
#include "library/WalkThreads.h"

namespace ov::library {
namespace {

/// The videos of a group, in its order.
std::vector<OVMediaObjectPtr> videosOf(const OVMediaGroup& source) {
    std::vector<OVMediaObjectPtr> videos;
    for (const auto& object : source.mediaObjects())
        if (object->mediaType() == OVMediaTypeVideo) videos.push_back(object);
    return videos;
}

/// The movie group of source with its videos, or none when it has none. Every video is
/// also added to allVideos, once by ID.
OVMediaGroupPtr movieGroupOf(const OVMediaGroup& source, std::vector<OVMediaObjectPtr> videos,
                             std::vector<OVMediaObjectPtr>& allVideos,
                             std::unordered_set<std::string_view>& videoIDsSeen, const LibraryContext& context) {
    for (const auto& object : videos) {
        // An object without an ID cannot reach a group, but stay safe: it counts once.
        const std::string_view id = object->ID() ? std::string_view(*object->ID()) : std::string_view();
        if (videoIDsSeen.insert(id).second) allVideos.push_back(object);
    }
    if (videos.empty()) return nullptr;

    auto movieGroup = std::make_shared<OVMediaGroup>(source.typeIdentifier());
    movieGroup->setName(source.name());
    movieGroup->setIcon(source.icon());
    movieGroup->setID(source.ID());
    movieGroup->setAttributes(source.attributes());
    movieGroup->setMediaObjects(std::move(videos));
    if (movieGroup->typeIdentifier() == &OVMelvanoPodcastPlaylistTypeIdentifier) {
        createPodcastSubscriptionGroups(*movieGroup, context);
        takeMediaObjectsFromChildGroups(*movieGroup);
    }
    return movieGroup;
}

/// Nests each movie group under the first movie group of its parent's persistent ID. An
/// edge that would close a cycle (damaged parent links) stops the scan there: the group
/// stays unattached, as when no parent matches.
void nestMovieGroups(const std::vector<OVMediaGroupPtr>& movieGroups) {
    std::unordered_map<std::string_view, OVMediaGroup*> firstByPersistentID;
    for (const auto& group : movieGroups)
        if (const auto id = group->attributeForKey(OVMelvanoPlaylistPersistentIDKey).asString())
            firstByPersistentID.try_emplace(*id, group.get());
    GroupAncestry ancestry;
    for (const auto& group : movieGroups) {
        const auto parentKey = group->attributeForKey(OVMelvanoParentPersistentIDKey).asString();
        if (!parentKey || parentKey->empty()) continue;
        const auto it = firstByPersistentID.find(*parentKey);
        if (it == firstByPersistentID.end()) continue;
        OVMediaGroup* parent = it->second;
        if (!ancestry.tryAddEdge(parent, group.get())) continue;
        parent->addChildGroup(group);
        group->setParentID(parent->ID());
    }
}

}  // namespace

OVMediaGroupPtr makeMovieTree(const std::vector<OVMediaGroupPtr>& list, const LibraryContext& context) {
    if (list.size() < 2) return nullptr;
    std::vector<OVMediaObjectPtr> allVideos;
    std::unordered_set<std::string_view> videoIDsSeen;  // views of the objects' own IDs
    std::vector<OVMediaGroupPtr> movieGroups, topLevel;
    const std::size_t count = list.size();
    // Finding the videos reads every object of every group, most of them far apart in
    // memory: a large library's groups are searched at once, then taken in order.
    std::size_t references = 0;
    for (std::size_t i = 1; i < count; ++i) references += list[i]->mediaObjects().size();
    std::vector<std::vector<OVMediaObjectPtr>> videos(count);
    ov::platform::runEachInParts(count - 1, 2, walkParts(references),
                                 [&](std::size_t i) { videos[i + 1] = videosOf(*list[i + 1]); });
    for (std::size_t i = 1; i < count; ++i) {
        const OVMediaGroup& source = *list[i];
        OVMediaGroupPtr movieGroup = movieGroupOf(source, std::move(videos[i]), allVideos, videoIDsSeen, context);
        if (!movieGroup) continue;
        const bool videosFlag = isMarkerSet(source.attributes().value(), OVMelvanoVideosKey);
        movieGroups.push_back(movieGroup);
        const auto parentKey = movieGroup->attributeForKey(OVMelvanoParentPersistentIDKey).asString();
        if (videosFlag && context.majorVersion > kLastVersionWithoutVideosFirst)
            topLevel.insert(topLevel.begin(), std::move(movieGroup));
        else if (!parentKey || parentKey->empty()) topLevel.push_back(std::move(movieGroup));
    }
    nestMovieGroups(movieGroups);
    if (topLevel.empty()) return nullptr;

    auto movieRoot = std::make_shared<OVMediaGroup>(&OVMelvanoPlaylistTypeIdentifier);
    movieRoot->setName(std::string(OVMelvano));
    movieRoot->setIcon(context.rootIcon());
    movieRoot->setID(std::string(OVMelvanoMovies));
    movieRoot->setMediaObjects(std::move(allVideos));
    movieRoot->setChildGroups(std::move(topLevel));
    movieRoot->setAttributes(list[0]->attributes());
    return movieRoot;
}

}  // namespace ov::library
