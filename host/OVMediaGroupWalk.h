//===- OVMediaGroupWalk.h - depth-first walks of a tree of groups ---*- C++ -*-===//
//
// The host's tree is not always a tree of distinct groups: one group may stand in
// several places (a movie group at the top and in its folder; two groups with one
// persistent ID share their children), and damaged data may even make a group its own
// descendant. A walk visits a group before its children, children in their order, with
// an explicit stack (bounded stack space at any depth), in one of two ways:
//
//   OVMediaGroupWalk::eachGroupOnce()  every distinct group once, at its first place;
//   OVMediaGroupWalk::everyPlace(n)    every place, bounded: a group that is its own
//                                      ancestor, or that was visited before once the
//                                      places visited exceed 4 * n + 10,000 (n the number
//                                      of distinct groups), is visited as a repeat whose
//                                      children are left out. So a walk of n groups
//                                      visits O(n) places even when repeated IDs would
//                                      make their number grow exponentially with depth.
//
// One walk object may walk several tops (the root, then the movie tree): what was
// visited, and the count of places, carry over.
//
// Owns: nothing of the groups. Threads: one walk on one thread; the groups must not
// change while it runs.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "host/OVHostExport.h"
#include "host/OVMediaGroup.h"

/// Where a group stands in the walk.
struct OV_HOST_EXPORT OVGroupPlace {
    std::size_t depth = 0;     // 0 for the top
    bool firstSibling = true;  // the first child visited of its parent (the top: true)
    bool repeated = false;     // visited as a repeat: its children are not walked here
};

class OV_HOST_EXPORT OVMediaGroupWalk {
public:
    static constexpr std::size_t kPlacesPerGroup = 4;
    static constexpr std::size_t kExtraPlaces = 10000;

    [[nodiscard]] static OVMediaGroupWalk eachGroupOnce() { return OVMediaGroupWalk(false, 0); }
    [[nodiscard]] static OVMediaGroupWalk everyPlace(std::size_t distinctGroups) {
        return OVMediaGroupWalk(true, kPlacesPerGroup * distinctGroups + kExtraPlaces);
    }

    /// The number of distinct groups reachable from the tops (none are skipped).
    [[nodiscard]] static std::size_t countDistinctGroups(std::initializer_list<const OVMediaGroup*> tops) {
        OVMediaGroupWalk walk = eachGroupOnce();
        for (const OVMediaGroup* top : tops)
            walk.walk(
                top, [](const OVMediaGroup&, const OVGroupPlace&) { return true; },
                [](const OVMediaGroup&, const OVGroupPlace&) {});
        return walk._visited.size();
    }

    /// open(group, place) is called at each place and returns whether to walk the
    /// group's children (a repeat's are never walked); close(group, place) ends every
    /// opened group, after its children. A null top or child is skipped.
    template <class Open, class Close>
    void walk(const OVMediaGroup* top, Open&& open, Close&& close) {
        static_assert(!std::is_invocable_v<Open&, const OVMediaGroupPtr&, const OVGroupPlace&>,
                      "a walk from a plain top has no shared pointer to give: walk from a shared top");
        walkFrom(top, nullptr, open, close);
    }

    /// The same from a shared top, for callers that keep the groups: open and close may
    /// then take the group's shared pointer (const OVMediaGroupPtr&) in place of the group.
    template <class Open, class Close>
    void walk(const OVMediaGroupPtr& top, Open&& open, Close&& close) {
        walkFrom(top.get(), &top, open, close);
    }

    /// Calls visit(const OVMediaGroupPtr&) for each distinct group of the tops, each once
    /// at its first place, a group before its children, in order.
    template <class Visit>
    static void forEachGroupOnce(const std::vector<OVMediaGroupPtr>& tops, Visit&& visit) {
        OVMediaGroupWalk walk = eachGroupOnce();
        for (const OVMediaGroupPtr& top : tops)
            walk.walk(
                top,
                [&](const OVMediaGroupPtr& group, const OVGroupPlace&) {
                    visit(group);
                    return true;
                },
                [](const OVMediaGroup&, const OVGroupPlace&) {});
    }

private:
    // shared is the top's shared pointer, or none; children always have theirs.
    template <class Fn>
    static decltype(auto) call(Fn& fn, const OVMediaGroup& group, const OVMediaGroupPtr* shared,
                               const OVGroupPlace& place) {
        if constexpr (std::is_invocable_v<Fn&, const OVMediaGroupPtr&, const OVGroupPlace&>) return fn(*shared, place);
        else return fn(group, place);
    }

    template <class Open, class Close>
    void walkFrom(const OVMediaGroup* top, const OVMediaGroupPtr* topShared, Open& open, Close& close) {
        if (!top) return;
        struct Frame {
            const OVMediaGroup* group;
            const OVMediaGroupPtr* shared;
            std::size_t next = 0;
            std::size_t opened = 0;
            bool descend = false;
            OVGroupPlace place;
        };
        std::vector<Frame> stack;
        auto enter = [&](const OVMediaGroup* group, const OVMediaGroupPtr* shared, std::size_t depth, bool first) {
            bool known = !_visited.insert(group).second;
            if (known && !_everyPlace) return false;
            ++_places;
            OVGroupPlace place{depth, first, known && (_places > _limit || _onPath.count(group) != 0)};
            bool descend = call(open, *group, shared, place) && !place.repeated;
            // Only a group whose children are walked can meet itself below.
            if (descend) _onPath.insert(group);
            stack.push_back(Frame{group, shared, 0, 0, descend, place});
            return true;
        };
        enter(top, topShared, 0, true);
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const std::vector<OVMediaGroupPtr>& children = frame.group->childGroups();
            if (frame.descend && frame.next < children.size()) {
                const OVMediaGroupPtr* childShared = &children[frame.next++];
                const OVMediaGroup* child = childShared->get();
                if (!child) continue;
                std::size_t depth = stack.size();
                bool first = frame.opened == 0;
                if (enter(child, childShared, depth, first)) stack[depth - 1].opened++;  // enter may move frames
            } else {
                const OVMediaGroup* group = frame.group;
                const OVMediaGroupPtr* shared = frame.shared;
                const OVGroupPlace place = frame.place;
                if (frame.descend) _onPath.erase(group);
                stack.pop_back();
                call(close, *group, shared, place);
            }
        }
    }

    OVMediaGroupWalk(bool everyPlace, std::size_t limit) : _everyPlace(everyPlace), _limit(limit) {}

    bool _everyPlace;
    std::size_t _limit;
    std::size_t _places = 0;
    std::unordered_set<const OVMediaGroup*> _visited;
    std::unordered_set<const OVMediaGroup*> _onPath;  // the open groups whose children are walked
};
