//===- OVMelvanoPluginLoadDriver.cpp - the library file to the published tree and movie tree ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

#include <new>
#include <unordered_map>
#include <unordered_set>

#include "library/GroupAncestry.h"
#include "library/LibraryValues.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"
#include "platform/plist/PlistReader.h"

using ov::plist::Type;
using ov::plist::Value;

namespace {

/// The edges the walk made, for the root's own check: only needed when the root is a
/// playlist that names a parent, since otherwise nothing leads back to it.
ov::library::GroupAncestry ancestryOf(const std::vector<OVMediaGroupPtr>& list) {
    ov::library::GroupAncestry ancestry;
    std::unordered_set<const OVMediaGroup*> seen;
    std::vector<const OVMediaGroup*> stack;
    for (const auto& group : list) stack.push_back(group.get());
    while (!stack.empty()) {
        const OVMediaGroup* g = stack.back();
        stack.pop_back();
        if (!seen.insert(g).second) continue;
        for (const auto& child : g->childGroups()) {
            ancestry.addEdge(g, child.get());
            stack.push_back(child.get());
        }
    }
    return ancestry;
}

}  // namespace

OVMediaGroupPtr OVMelvanoPlugin::performLoadData() {
    try {
        return readAndBuildTree();
    } catch (const std::bad_alloc&) {
        // The worker's handler ends the load and keeps the previous tree; the reason is
        // kept here, as a read failure is, for whoever asks why there is no tree.
        const std::optional<std::string> path = dBasePath();
        setLoadFailure("cannot read the library " + path.value_or("") + ": out of memory");
        throw;
    }
}

OVMediaGroupPtr OVMelvanoPlugin::readAndBuildTree() {
    // Freshness: one query of the file's attributes, nothing else, when it is unchanged.
    const std::optional<std::string> path = dBasePath();
    ov::platform::Timestamp fileDate = ov::platform::Timestamp::distantPast();
    if (path)
        if (const auto date = ov::platform::modificationDate(*path)) fileDate = *date;
    if (OVMediaGroupPtr current = rootMediaGroup(); current && fileDate == modificationDate()) return current;

    std::vector<OVMediaGroupPtr> list;
    ov::plist::ReadResult read;
    if (path) read = ov::plist::readFile(*path);
    const Value library = read.root();
    setLoadFailure(std::nullopt);
    if (path && !read)
        setLoadFailure(read.error.code == ov::plist::ReadErrorCode::Io
                           ? read.error.message
                           : "cannot read the library " + *path + ": " + read.error.describe());
    else if (path && !library.is(Type::Dictionary))
        setLoadFailure(*path + " is not a library: its root is " + ov::plist::typeName(library.type()) + ", not a dictionary");
    if (library.is(Type::Dictionary) && library.size() > 0) {
        setMajorAppVersion(3);
        std::optional<std::string> version = ov::library::ownedTextFor(library, OVMelvanoAppVersionKey);
        if (version) setMajorAppVersion(static_cast<std::intptr_t>(ov::library::leadingInteger(*version)));
        setMelvanoAppVersionString(std::move(version));
        setMusicFolderPath(ov::library::ownedTextFor(library, OVMelvanoMusicFolderKey));
        // The walk picks icon names by the version just read.
        list = playlistsInDictionary(library);
    }

    if (!list.empty()) {
        const std::intptr_t major = majorAppVersion();
        OVMediaGroupPtr root;
        std::size_t start = 0;
        if (major > 6) {
            root = list[0];
            start = 1;
        } else {
            root = std::make_shared<OVMediaGroup>(&OVMelvanoRootGroupTypeIdentifier);
        }
        root->setName(std::string(OVMelvano));
        root->setID(std::string(OVMelvano));
        root->setIcon(rootMediaGroupIcon());
        root->setModificationDate(fileDate);

        std::vector<OVMediaGroupPtr> children;
        for (std::size_t i = start; i < list.size(); ++i)
            if (!list[i]->parentID()) children.push_back(list[i]);
        // The version 7 root is itself a playlist and may name a parent in a damaged file:
        // a top-level group that already leads to it is not made its child as well.
        if (start == 1 && root->parentID()) {
            ov::library::GroupAncestry ancestry = ancestryOf(list);
            std::erase_if(children, [&](const OVMediaGroupPtr& child) { return !ancestry.tryAddEdge(root.get(), child.get()); });
        }
        root->setChildGroups(std::move(children));
        if (start == 0) list.insert(list.begin(), std::move(root));
    }

    OVMediaGroupPtr movieRoot;
    if (list.size() >= 2) {
        const std::size_t count = list.size();
        const std::intptr_t major = majorAppVersion();
        std::vector<OVMediaObjectPtr> allVideos;
        std::unordered_set<std::string_view> videoIDsSeen;  // views of the objects' own IDs
        std::vector<OVMediaGroupPtr> movieGroups, topLevel;
        for (std::size_t i = 1; i < count; ++i) {
            const OVMediaGroup& source = *list[i];
            std::vector<OVMediaObjectPtr> videos;
            for (const auto& object : source.mediaObjects()) {
                if (object->mediaType() != OVMediaTypeVideo) continue;
                // An object without an ID cannot reach a group, but stay safe: it counts once.
                const std::string_view id = object->ID() ? std::string_view(*object->ID()) : std::string_view();
                if (videoIDsSeen.insert(id).second) allVideos.push_back(object);
                videos.push_back(object);
            }
            if (videos.empty()) continue;
            const bool videosFlag = ov::library::isMarkerSet(source.attributes().value(), OVMelvanoVideosKey);

            auto movieGroup = std::make_shared<OVMediaGroup>(source.typeIdentifier());
            movieGroup->setName(source.name());
            movieGroup->setIcon(source.icon());
            movieGroup->setID(source.ID());
            movieGroup->setAttributes(source.attributes());
            movieGroup->setMediaObjects(std::move(videos));
            if (movieGroup->typeIdentifier() == &OVMelvanoPodcastPlaylistTypeIdentifier) {
                createPodcastSubscriptionGroups(*movieGroup);
                takeMediaObjectsFromChildGroups(*movieGroup);
            }
            movieGroups.push_back(movieGroup);
            const auto parentKey = movieGroup->attributeForKey(OVMelvanoParentPersistentIDKey).asString();
            if (videosFlag && major > 7) topLevel.insert(topLevel.begin(), std::move(movieGroup));
            else if (!parentKey || parentKey->empty()) topLevel.push_back(std::move(movieGroup));
        }

        // Nesting under the first movie group of the parent's persistent ID. An edge that
        // would close a cycle (damaged parent links) stops the scan there: the group stays
        // unattached, as when no parent matches.
        std::unordered_map<std::string_view, OVMediaGroup*> firstByPersistentID;
        for (const auto& group : movieGroups)
            if (const auto id = group->attributeForKey(OVMelvanoPlaylistPersistentIDKey).asString())
                firstByPersistentID.try_emplace(*id, group.get());
        ov::library::GroupAncestry ancestry;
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

        if (!topLevel.empty()) {
            movieRoot = std::make_shared<OVMediaGroup>(&OVMelvanoPlaylistTypeIdentifier);
            movieRoot->setName(std::string(OVMelvano));
            movieRoot->setIcon(rootMediaGroupIcon());
            movieRoot->setID(std::string(OVMelvanoMovies));
            movieRoot->setMediaObjects(std::move(allVideos));
            movieRoot->setChildGroups(std::move(topLevel));
            movieRoot->setAttributes(list[0]->attributes());
        }
    }

    // The only look at the cancel request: a cancelled run publishes nothing and leaves the
    // date, so the next run reads the file again.
    if (isCancelLoadData()) return nullptr;
    ov::platform::MainRunLoop::standard().performAndWait([&] { _finishedMoviePlaylistLoading(movieRoot); });
    setModificationDate(fileDate);
    if (list.empty() && path && !loadFailure()) setLoadFailure(*path + " holds no playlist");
    return list.empty() ? nullptr : list[0];
}
