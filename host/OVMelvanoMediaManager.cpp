//===- OVMelvanoMediaManager.cpp - base of managers of a music player's library ---*- C++ -*-===//
#include "host/OVMelvanoMediaManager.h"

#include <string>
#include <unordered_set>

OVImagePtr OVMelvanoMediaManager::iconForMediaGroupTypeIdentifier(OVGroupType /*typeIdentifier*/) { return nullptr; }

bool OVMelvanoMediaManager::writeMediaObjects(const std::vector<OVMediaObjectPtr>& objects,
                                              ov::platform::Pasteboard& pasteboard) {
    if (objects.empty()) return false;
    std::string uris, names;
    // A file dropped twice would be copied twice by whoever reads the list: each object
    // once, and each file once, in the order first met.
    std::unordered_set<const OVMediaObject*> seenObjects;
    std::unordered_set<std::string_view> seenURLs;
    for (const auto& object : objects) {
        if (!object || !seenObjects.insert(object.get()).second) continue;
        const auto url = object->URLText();
        if (url && !seenURLs.insert(*url).second) continue;
        // The list's lines end in CR LF, as text/uri-list is defined.
        if (url) uris.append(*url).append("\r\n");
        if (const auto name = object->name()) names.append(*name).append("\n");
    }
    std::vector<std::string> types;
    if (!uris.empty()) types.emplace_back(OVPasteboardURIListType);
    if (!names.empty()) types.emplace_back(OVPasteboardTextType);
    // New content even when there is nothing to write: the copy must not leave an older
    // copy's data beside whatever a subclass adds.
    pasteboard.declareTypes(types, this);
    if (!uris.empty()) pasteboard.setData(std::move(uris), OVPasteboardURIListType);
    if (!names.empty()) pasteboard.setData(std::move(names), OVPasteboardTextType);
    return !types.empty();
}

bool OVMelvanoMediaManager::writeMediaGroups(const std::vector<OVMediaGroupPtr>& groups,
                                             ov::platform::Pasteboard& pasteboard) {
    if (groups.empty()) return false;
    std::vector<OVMediaObjectPtr> objects;
    for (const auto& group : groups)
        if (group) objects.insert(objects.end(), group->mediaObjects().begin(), group->mediaObjects().end());
    if (objects.empty()) {
        pasteboard.declareTypes({}, this);
        return false;
    }
    return writeMediaObjects(objects, pasteboard);
}
