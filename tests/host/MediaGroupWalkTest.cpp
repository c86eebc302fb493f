//===- MediaGroupWalkTest.cpp - walks of trees whose groups stand in several places ---*- C++ -*-===//
#include "host/OVMediaGroupWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Each group has the same kind, since these walks are checked by shape and name alone. The child
// list may hold null pointers and groups that already stand elsewhere.
OVMediaGroupPtr group(std::string name, std::vector<OVMediaGroupPtr> children = {}) {
    auto g = std::make_shared<OVMediaGroup>(&OVMelvanoPlaylistTypeIdentifier);
    g->setName(std::move(name));
    g->setChildGroups(std::move(children));
    return g;
}

// The walk as text: "name" per place, "*" after a repeat, "(" ")" around children,
// "," between siblings as a writer would put them.
std::string trace(OVMediaGroupWalk walk, const OVMediaGroup* top) {
    std::string out;
    walk.walk(
        top,
        [&](const OVMediaGroup& g, const OVGroupPlace& place) {
            // The comma is written when the next sibling opens, after the one before it has
            // closed. For r with the children a and c this gives "r(a(),c())".
            if (!place.firstSibling) out += ',';
            out += *g.name();
            if (place.repeated) out += '*';
            out += '(';
            return true;
        },
        [&](const OVMediaGroup&, const OVGroupPlace&) { out += ')'; });
    return out;
}

// Groups that stand inside themselves keep themselves alive: cut every child list.
void takeApart(const OVMediaGroupPtr& top) {
    // Collecting comes first and cutting second: all owns every group found, so none is destroyed
    // while child lists are still being emptied.
    std::vector<OVMediaGroupPtr> pending{top}, all;
    std::unordered_set<const OVMediaGroup*> seen;
    while (!pending.empty()) {
        OVMediaGroupPtr g = pending.back();
        pending.pop_back();
        // Skips null children and groups already taken, which is what ends the loop on a cycle.
        if (!g || !seen.insert(g.get()).second) continue;
        all.push_back(g);
        for (const OVMediaGroupPtr& child : g->childGroups()) pending.push_back(child);
    }
    // Done only after the search, because a group cut earlier would no longer lead to its
    // children.
    for (const OVMediaGroupPtr& g : all) g->setChildGroups({});
}

// One tree with its expected trace in each mode. The tree comes from a function, so it is built
// when the test runs and can be taken apart afterwards.
struct Shape {
    const char* name;
    std::function<OVMediaGroupPtr()> make;
    const char* eachGroupOnce;
    const char* everyPlace;
};

// In the shared-child shape, the once-only walk leaves b empty because s was already visited under
// a, while the other walk writes s and t again under b, without a star. The star marks a group met
// inside itself: "r(l(l*()))" opens l a second time but goes no deeper. Skipped nulls do not count
// as siblings, so "a" after a null gets no comma.
const Shape kShapes[] = {
    {"a plain tree",
     [] {
         return group("r", {group("a", {group("b")}), group("c")});
     },
     "r(a(b()),c())", "r(a(b()),c())"},
    {"a child shared by two parents (two groups with one ID)",
     [] {
         auto shared = group("s", {group("t")});
         return group("r", {group("a", {shared}), group("b", {shared})});
     },
     "r(a(s(t())),b())", "r(a(s(t())),b(s(t())))"},
    {"one group twice among its siblings",
     [] {
         auto twice = group("v");
         return group("r", {twice, group("f", {twice})});
     },
     "r(v(),f())", "r(v(),f(v()))"},
    {"a group that is its own child",
     [] {
         auto loop = group("l");
         loop->addChildGroup(loop);
         return group("r", {loop});
     },
     "r(l())", "r(l(l*()))"},
    {"null children are skipped",
     [] {
         return group("r", {nullptr, group("a"), nullptr});
     },
     "r(a())", "r(a())"},
};

TEST(OVMediaGroupWalk, ShapesInBothModes) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        OVMediaGroupPtr top = shape.make();
        EXPECT_EQ(trace(OVMediaGroupWalk::eachGroupOnce(), top.get()), shape.eachGroupOnce);
        // Counts groups, not places: the shape with the shared child has five (r, a, b, s, t)
        // although s and t stand twice. everyPlace needs this number to set its bound.
        std::size_t distinct = OVMediaGroupWalk::countDistinctGroups({top.get()});
        EXPECT_EQ(trace(OVMediaGroupWalk::everyPlace(distinct), top.get()), shape.everyPlace);
        // Needed for the group that is its own child, which would otherwise never be freed. It
        // must follow both traces, as it empties the tree.
        takeApart(top);
    }
}

// Forty levels of two groups sharing their children stand in 2^41 places; the walk stops
// at the bound and visits each later place as a childless repeat.
TEST(OVMediaGroupWalk, RepeatedIDsAreBoundedAtAnyDepth) {
    constexpr int kLevels = 40;
    std::vector<OVMediaGroupPtr> level;
    for (int depth = kLevels - 1; depth >= 0; --depth) {
        // Both groups of a pair get the same child list, so each level doubles the places but adds
        // only two groups. The tree is built from the bottom up, and the first pair has no
        // children.
        std::vector<OVMediaGroupPtr> pair = {group("a", level), group("b", level)};
        level = std::move(pair);
    }
    OVMediaGroupPtr top = group("r", level);
    std::size_t distinct = OVMediaGroupWalk::countDistinctGroups({top.get()});
    // Two groups on each of 40 levels plus the top make 81.
    EXPECT_EQ(distinct, 2u * kLevels + 1);

    std::size_t places = 0, repeats = 0, maxDepth = 0;
    OVMediaGroupWalk walk = OVMediaGroupWalk::everyPlace(distinct);
    walk.walk(
        top.get(),
        [&](const OVMediaGroup&, const OVGroupPlace& place) {
            ++places;
            repeats += place.repeated;
            maxDepth = std::max(maxDepth, place.depth);
            return true;
        },
        [](const OVMediaGroup&, const OVGroupPlace&) {});
    const std::size_t bound = OVMediaGroupWalk::kPlacesPerGroup * distinct + OVMediaGroupWalk::kExtraPlaces;
    EXPECT_GT(places, bound);
    // The groups still open when the bound is reached are at most the top and one on each of 39
    // levels, with two children each. That leaves at most 80 places, well within the slack of 2 *
    // 81 = 162.
    EXPECT_LE(places, bound + 2 * distinct);  // past the bound: the siblings still open
    EXPECT_GT(repeats, 0u);
    // The top has depth 0, so the lowest pair has depth 40. The walk goes down before it goes
    // sideways, so it gets there on its first descent.
    EXPECT_EQ(maxDepth, static_cast<std::size_t>(kLevels));
}

// A depth limit: open's answer keeps the children out, and close still ends the group.
TEST(OVMediaGroupWalk, OpenMayLeaveChildrenOut) {
    OVMediaGroupPtr top = group("r", {group("a", {group("b")}), group("c")});
    std::string out;
    // Goes up in open and down in close, so it ends at zero only if the two calls are paired for
    // every group.
    int open = 0;
    OVMediaGroupWalk::eachGroupOnce().walk(
        top.get(),
        [&](const OVMediaGroup& g, const OVGroupPlace& place) {
            out += *g.name();
            ++open;
            // True for r at depth 0, false for a and c at depth 1. So b is never opened and the
            // names read "rac".
            return place.depth < 1;
        },
        [&](const OVMediaGroup&, const OVGroupPlace&) { --open; });
    EXPECT_EQ(out, "rac");
    EXPECT_EQ(open, 0);
}

}  // namespace

// A chain a million deep: walked once each way, then ended with its top, in bounded stack
// space; a group another holder keeps stays whole.
TEST(OVMediaGroupWalk, AChainAMillionDeepIsWalkedAndEnded) {
    constexpr std::size_t kDepth = 1'000'000;
    OVMediaGroupPtr top = group("top");
    OVMediaGroupPtr kept;
    OVMediaGroup* last = top.get();
    for (std::size_t i = 1; i < kDepth; ++i) {
        OVMediaGroupPtr next = group(std::to_string(i));
        if (i == kDepth / 2) kept = next;
        OVMediaGroup* raw = next.get();
        last->addChildGroup(std::move(next));
        last = raw;
    }
    EXPECT_EQ(OVMediaGroupWalk::countDistinctGroups({top.get()}), kDepth);
    std::size_t deepest = 0;
    OVMediaGroupWalk::everyPlace(kDepth).walk(
        top.get(),
        [&](const OVMediaGroup&, const OVGroupPlace& place) {
            deepest = std::max(deepest, place.depth);
            return true;
        },
        [](const OVMediaGroup&, const OVGroupPlace&) {});
    EXPECT_EQ(deepest, kDepth - 1);
    top.reset();
    EXPECT_EQ(OVMediaGroupWalk::countDistinctGroups({kept.get()}), kDepth - kDepth / 2);
}
