//===- PasteboardFlavor.cpp - groups and tracks on the pasteboard in the player's shape ---*- C++ -*-===//
#include "ui/PasteboardFlavor.h"

#include "host/OVConstants.h"
#include "library/LibraryDictionaries.h"
#include "library/PlaylistWalk.h"

namespace ov::ui {

std::vector<std::string> supportedPasteboardTypes() {
    // A flat list, the shape the writers declare.
    return {std::string(OVMelvanoPasteboardFlavorType)};
}

namespace {

// The flavor joins what the base declared; the base's types stay.
bool addFlavor(const PluginView& view, const ov::plist::Handle& dictionary, ov::platform::Pasteboard& pasteboard) {
    pasteboard.addTypes(supportedPasteboardTypes(), view.identity());
    (void)pasteboard.setPropertyList(dictionary.value(), OVMelvanoPasteboardFlavorType);
    return true;
}

}  // namespace

bool writeMediaGroups(const PluginView& view, const std::vector<OVMediaGroupPtr>& groups,
                      ov::platform::Pasteboard& pasteboard, bool written) {
    if (groups.empty()) return written;
    const ov::plist::Handle dictionary = ov::library::dictionaryWithPlaylists(groups, view.versionKeys());
    if (!dictionary) return written;
    return addFlavor(view, dictionary, pasteboard);
}

bool writeMediaObjects(const PluginView& view, const std::vector<OVMediaObjectPtr>& objects,
                       ov::platform::Pasteboard& pasteboard, bool written) {
    if (objects.empty()) return written;
    const ov::plist::Handle dictionary = ov::library::dictionaryWithSongs(objects, view.versionKeys());
    if (!dictionary) return written;
    return addFlavor(view, dictionary, pasteboard);
}

std::optional<std::vector<OVMediaGroupPtr>> mediaGroupsFromPasteboard(const PluginView& view,
                                                                      const ov::platform::Pasteboard& pasteboard) {
    // The pasteboard parses the flavor with the strict reader; the walk guards against
    // cycles of parent links, so damaged data gives fewer groups, never a loop.
    const ov::plist::Handle library = pasteboard.propertyListForType(OVMelvanoPasteboardFlavorType);
    if (!library) return std::nullopt;
    return ov::library::playlistsInDictionary(library.value(), view.libraryContext());
}

std::optional<std::vector<OVMediaObjectPtr>> mediaObjectsFromPasteboard(const PluginView& view,
                                                                        const ov::platform::Pasteboard& pasteboard) {
    std::optional<std::vector<OVMediaGroupPtr>> groups = mediaGroupsFromPasteboard(view, pasteboard);
    if (!groups) return std::nullopt;
    std::vector<OVMediaObjectPtr> objects;
    for (const auto& group : *groups)
        objects.insert(objects.end(), group->mediaObjects().begin(), group->mediaObjects().end());
    return objects;
}

}  // namespace ov::ui
