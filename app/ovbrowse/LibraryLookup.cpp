//===- LibraryLookup.cpp - groups and tracks of the published tree, as a user names them ---*- C++ -*-===//
#include "app/ovbrowse/LibraryLookup.h"

#include <algorithm>
#include <cctype>

#include "host/OVConstants.h"

namespace ovbrowse {
namespace {

// Finds groups and tracks in the tree the manager has published, from an ID or a path of names.
// findGroup tries each group's persistent ID, then walks the path down from the root, and compares
// the root's own name last; findTrack takes the first object that matches by either of its IDs.
// Case is folded byte by byte, through unsigned char because tolower is undefined for negative
// values. Null means no match.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

OVMediaGroupPtr findGroup(const OVMediaManager& manager, std::string_view group) {
    const OVMediaGroupPtr root = manager.rootMediaGroup();
    if (!root || group.empty()) return nullptr;
    for (const OVMediaGroupPtr& candidate : manager.mediaGroups()) {
        std::optional<std::string_view> id = candidate->attributeForKey(OVMelvanoPlaylistPersistentIDKey).asString();
        if (id && sameIgnoringCase(*id, group)) return candidate;
    }
    OVMediaGroupPtr current = root;
    std::string_view rest = group;
    // "Mixtapes/Summer" first looks for "Mixtapes" with "Summer" left over, then for "Summer"
    // below it. The first child of a name is final: a later namesake is not tried when the rest of
    // the path fails.
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        const auto& children = current->childGroups();
        auto it = std::find_if(children.begin(), children.end(),
                               [&](const OVMediaGroupPtr& child) { return child && child->name() == name; });
        if (it == children.end()) {
            current = nullptr;
            break;
        }
        current = *it;
    }
    if (current) return current;
    // Compared whole, so a root name with a slash in it still matches. A child of the same name
    // has already won.
    return root->name() == group ? root : nullptr;
}

OVMediaObjectPtr findTrack(const OVMediaManager& manager, std::string_view id) {
    // Otherwise an empty id would match a track whose persistent ID is empty.
    if (id.empty()) return nullptr;
    for (const OVMediaObjectPtr& object : manager.mediaObjects()) {
        const ov::plist::Value trackID = object->sourceProperties().value().get(OVMelvanoTrackIDKey);
        // The number is compared as decimal text: 42 matches "42" but not "042".
        if (auto number = trackID.asInteger(); number && std::to_string(*number) == id) return object;
        if (auto text = object->textForKey(OVMelvanoPersistentIDKey); text && sameIgnoringCase(*text, id))
            return object;
    }
    return nullptr;
}

}  // namespace ovbrowse
