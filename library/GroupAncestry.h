//===- GroupAncestry.h - the parent links made so far, to refuse a cycle ---*- C++ -*-===//
//
// Parent links in a library name persistent IDs, and those can repeat or loop in a damaged
// file or in pasteboard data. Every place that nests groups asks here first, so that no
// group ever becomes its own descendant and every traversal of the trees ends.
//
// Owns: nothing of the groups (it keys on their addresses). Threads: one builder.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class OVMediaGroup;

namespace ov::library {

class GroupAncestry {
public:
    /// True when an edge parent → child would close a cycle: parent is child itself or is
    /// already reachable from child through the edges recorded so far.
    [[nodiscard]] bool wouldCloseCycle(const OVMediaGroup* parent, const OVMediaGroup* child) {
        if (parent == child) return true;
        const auto up = _entries.find(parent);
        const auto down = _entries.find(child);
        // A group with no parent yet, or one with no children yet, closes nothing: so a chain
        // linked from either end costs one step a link, not its depth.
        if (up == _entries.end() || up->second.parents.empty()) return false;
        if (down == _entries.end() || down->second.children.empty()) return false;
        // Searches up from the parent and down from the child in turns, each with its own
        // visited mark, until they meet (a cycle) or either has seen all it can reach (the
        // answer is then complete). Linking two parts costs the smaller, so nesting n
        // groups in any order stays near n log n where one search alone costs n².
        ++_epoch;
        _up.assign(1, &up->second);
        _down.assign(1, &down->second);
        up->second.upMark = _epoch;
        down->second.downMark = _epoch;
        while (!_up.empty() && !_down.empty()) {
            if (step(_up, &Entry::parents, &Entry::upMark, &Entry::downMark)) return true;
            if (_up.empty()) break;
            if (step(_down, &Entry::children, &Entry::downMark, &Entry::upMark)) return true;
        }
        return false;
    }

    void addEdge(const OVMediaGroup* parent, const OVMediaGroup* child) {
        Entry* p = &_entries[parent];
        Entry* c = &_entries[child];  // map nodes stay put: the pointers hold
        c->parents.push_back(p);
        p->children.push_back(c);
    }

    /// Checks and records in one step; false when the edge was refused.
    bool tryAddEdge(const OVMediaGroup* parent, const OVMediaGroup* child) {
        if (wouldCloseCycle(parent, child)) return false;
        addEdge(parent, child);
        return true;
    }

private:
    struct Entry {
        std::vector<Entry*> parents;
        std::vector<Entry*> children;
        std::uint64_t upMark = 0;    // seen going up from the would-be parent
        std::uint64_t downMark = 0;  // seen going down from the would-be child
    };

    /// Takes one group off a search's stack and marks its unseen neighbours along links;
    /// true when one of them was seen by the other search.
    bool step(std::vector<Entry*>& stack, std::vector<Entry*> Entry::*links, std::uint64_t Entry::*mine,
              std::uint64_t Entry::*theirs) {
        Entry* entry = stack.back();
        stack.pop_back();
        for (Entry* next : entry->*links) {
            if (next->*theirs == _epoch) return true;
            if (next->*mine == _epoch) continue;
            next->*mine = _epoch;
            stack.push_back(next);
        }
        return false;
    }

    std::unordered_map<const OVMediaGroup*, Entry> _entries;
    std::vector<Entry*> _up;
    std::vector<Entry*> _down;
    std::uint64_t _epoch = 0;
};

}  // namespace ov::library
