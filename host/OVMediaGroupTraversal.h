//===- OVMediaGroupTraversal.h - every group of a tree once, depth first ---*- C++ -*-===//
//
// A published tree need not be a tree: a group may stand under several parents (the movie
// tree nests a group that also stands at its top; repeated persistent IDs in a damaged
// file share children), so every walk that wants each group once keeps a visited set.
// This is that walk, without recursion, so that a deep tree cannot overflow the stack.
//
// Owns: nothing. Threads: the caller's; the tree must not change during the walk.
//===----------------------------------------------------------------------------===//
#pragma once

#include <unordered_set>
#include <vector>

#include "host/OVMediaGroup.h"

/// Calls visit(const OVMediaGroupPtr&) for every group reachable from tops through child
/// groups: depth first, a group before its children, children in their order, each group
/// once (at its first place), none skipped for a null entry.
template <class Visit>
void OVForEachGroupOnce(const std::vector<OVMediaGroupPtr>& tops, Visit&& visit) {
    std::unordered_set<const OVMediaGroup*> visited;
    std::vector<const OVMediaGroupPtr*> stack;
    stack.reserve(tops.size());
    // Pushed last to first, so that they come off the stack in their order.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) stack.push_back(&*it);
    while (!stack.empty()) {
        const OVMediaGroupPtr& group = *stack.back();
        stack.pop_back();
        if (!group || !visited.insert(group.get()).second) continue;
        visit(group);
        const std::vector<OVMediaGroupPtr>& children = group->childGroups();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it && !visited.count(it->get())) stack.push_back(&*it);
    }
}
