//===- ItemLookup.cpp - the groups and tracks a command line names ---*- C++ -*-===//
#include "app/ovbrowse/ItemLookup.h"

#include <unordered_set>
#include <vector>

namespace ovbrowse {
namespace {

// Turns the text a user typed into a group or a media object of the loaded trees. An ID match is
// tried first and wins over other readings: findGroup searches both trees by ID before it walks a
// path of names, and findMediaObject goes through its whole list for an exact ID before it
// compares persistent IDs. Letter case is folded for ASCII letters alone, so the result does not
// depend on the locale. A null result means that nothing matched.
bool sameID(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Depth first with a visited set: a damaged tree that loops still ends.
OVMediaGroupPtr findByID(const OVMediaGroupPtr& top, std::string_view id) {
    std::unordered_set<const OVMediaGroup*> visited;
    std::vector<OVMediaGroupPtr> stack{top};
    while (!stack.empty()) {
        OVMediaGroupPtr group = std::move(stack.back());
        stack.pop_back();
        // Null entries, a null top included, are skipped here, so callers may pass a tree that
        // does not exist.
        if (!group || !visited.insert(group.get()).second) continue;
        if (group->ID() && sameID(*group->ID(), id)) return group;
        const auto& children = group->childGroups();
        // The stack hands back the last entry first, so children go on in reverse: for A, B the
        // pushes are B, A and A is looked at first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

OVMediaGroupPtr findByPath(const OVMediaGroupPtr& root, std::string_view path) {
    OVMediaGroupPtr group = root;
    while (group && !path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (name.empty()) continue;  // "/a", "a//b"
        OVMediaGroupPtr next;
        for (const auto& child : group->childGroups())
            if (child && child->name() == name) {
                next = child;
                break;
            }
        // Moved only after the loop, since the loop walks the children of the group that this
        // replaces. With no match it becomes null, which ends the walk.
        group = std::move(next);
    }
    return group;
}

}  // namespace

OVMediaGroupPtr findGroup(const TreeView& view, std::string_view text) {
    if (!view.root) return nullptr;
    // An empty text must not match a group whose ID is empty; it goes to the path walk, which
    // returns the root.
    if (!text.empty()) {
        if (OVMediaGroupPtr group = findByID(view.root, text)) return group;
        if (OVMediaGroupPtr group = findByID(view.movies, text)) return group;
    }
    return findByPath(view.root, text);
}

OVMediaObjectPtr findMediaObject(OVMediaManager& manager, const TreeView& view, std::string_view text) {
    std::vector<OVMediaObjectPtr> objects = manager.mediaObjects();
    if (view.movies)
        for (const auto& object : view.movies->mediaObjects()) objects.push_back(object);
    for (const auto& object : objects)
        if (object && object->ID() == text) return object;
    for (const auto& object : objects) {
        if (!object) continue;
        auto persistentID = object->sourceProperties().value().get(OVMelvanoPersistentIDKey).asString();
        if (persistentID && sameID(*persistentID, text)) return object;
    }
    return nullptr;
}

}  // namespace ovbrowse
