//===- PodcastSubscriptions.cpp - a podcasts group split into its subscriptions ---*- C++ -*-===//
#include "library/PodcastSubscriptions.h"

#include <string_view>
#include <unordered_map>

#include "library/LibraryValues.h"

namespace ov::library {

void createPodcastSubscriptionGroups(OVMediaGroup& group, const LibraryContext& context) {
    const std::vector<OVMediaObjectPtr> episodes = group.mediaObjects();
    std::vector<OVMediaGroupPtr> subscriptions;
    std::vector<std::vector<OVMediaObjectPtr>> members;  // parallel to subscriptions
    // Album text → index of its subscription: the first with that name, as a scan from the
    // first would find. The texts live in the episodes' dictionaries, kept alive by the copy.
    std::unordered_map<std::string_view, std::size_t> byAlbum;
    for (const auto& episode : episodes) {
        if (!episode) continue;
        const auto album = episode->textForKey(kAlbumKey);
        if (!album || album->empty()) continue;
        const auto [it, isNew] = byAlbum.try_emplace(*album, subscriptions.size());
        if (!isNew) {
            members[it->second].push_back(episode);
            continue;
        }
        auto subscription = std::make_shared<OVMediaGroup>(&OVMelvanoFolderPlaylistTypeIdentifier);
        subscription->setName(std::string(*album));
        subscription->setID(std::string(*album));
        subscription->setParentID(group.ID());
        subscription->setIcon(context.groupIcon(&OVMelvanoFolderPlaylistTypeIdentifier));
        subscriptions.push_back(std::move(subscription));
        members.push_back({episode});
    }
    for (std::size_t i = 0; i < subscriptions.size(); ++i) subscriptions[i]->setMediaObjects(std::move(members[i]));
    OVMediaGroup::sortByCaseInsensitiveName(subscriptions);
    group.setChildGroups(std::move(subscriptions));
}

void takeMediaObjectsFromChildGroups(OVMediaGroup& group) {
    std::size_t total = 0;
    for (const auto& child : group.childGroups()) total += child->mediaObjects().size();
    std::vector<OVMediaObjectPtr> objects;
    objects.reserve(total);
    for (const auto& child : group.childGroups())
        objects.insert(objects.end(), child->mediaObjects().begin(), child->mediaObjects().end());
    group.setMediaObjects(std::move(objects));
}

}  // namespace ov::library
