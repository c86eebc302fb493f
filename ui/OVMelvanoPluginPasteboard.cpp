//===- OVMelvanoPluginPasteboard.cpp - groups and tracks on the pasteboard in the player's shape ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

std::vector<std::string> OVMelvanoPlugin::supportedPasteboardTypes() {
    // A flat list, the shape the writers declare.
    return {std::string(OVMelvanoPasteboardFlavorType)};
}

namespace {

// The flavor joins what the base declared; the base's types stay.
bool addFlavor(const OVMelvanoPlugin& plugin, const ov::plist::Handle& dictionary,
               ov::platform::Pasteboard& pasteboard) {
    pasteboard.addTypes(OVMelvanoPlugin::supportedPasteboardTypes(), &plugin);
    (void)pasteboard.setPropertyList(dictionary.value(), OVMelvanoPasteboardFlavorType);
    return true;
}

}  // namespace

bool OVMelvanoPlugin::writeMediaGroups(const std::vector<OVMediaGroupPtr>& groups,
                                       ov::platform::Pasteboard& pasteboard) {
    const bool written = OVMelvanoMediaManager::writeMediaGroups(groups, pasteboard);
    if (groups.empty()) return written;
    const ov::plist::Handle dictionary = dictionaryWithPlaylists(groups);
    if (!dictionary) return written;
    return addFlavor(*this, dictionary, pasteboard);
}

bool OVMelvanoPlugin::writeMediaObjects(const std::vector<OVMediaObjectPtr>& objects,
                                        ov::platform::Pasteboard& pasteboard) {
    const bool written = OVMelvanoMediaManager::writeMediaObjects(objects, pasteboard);
    if (objects.empty()) return written;
    const ov::plist::Handle dictionary = dictionaryWithSongs(objects);
    if (!dictionary) return written;
    return addFlavor(*this, dictionary, pasteboard);
}

std::optional<std::vector<OVMediaGroupPtr>> OVMelvanoPlugin::mediaGroupsFromPasteboard(
    const ov::platform::Pasteboard& pasteboard) const {
    // The pasteboard parses the flavor with the strict reader; the walk guards against
    // cycles of parent links, so damaged data gives fewer groups, never a loop.
    const ov::plist::Handle library = pasteboard.propertyListForType(OVMelvanoPasteboardFlavorType);
    if (!library) return std::nullopt;
    return playlistsInDictionary(library.value());
}

std::optional<std::vector<OVMediaObjectPtr>> OVMelvanoPlugin::mediaObjectsFromPasteboard(
    const ov::platform::Pasteboard& pasteboard) const {
    std::optional<std::vector<OVMediaGroupPtr>> groups = mediaGroupsFromPasteboard(pasteboard);
    if (!groups) return std::nullopt;
    std::vector<OVMediaObjectPtr> objects;
    for (const auto& group : *groups)
        objects.insert(objects.end(), group->mediaObjects().begin(), group->mediaObjects().end());
    return objects;
}
