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
        // Walk up from the would-be parent; a group can have several parents when
        // persistent IDs repeat, so this is a search with a visited mark rather than a
        // chain. For a well-formed library it costs the depth of the parent.
        ++_epoch;
        _stack.clear();
        _stack.push_back(parent);
        while (!_stack.empty()) {
            const OVMediaGroup* g = _stack.back();
            _stack.pop_back();
            const auto it = _parents.find(g);
            if (it == _parents.end()) continue;
            for (const OVMediaGroup* p : it->second.parents) {
                if (p == child) return true;
                Entry& up = _parents.find(p)->second;  // addEdge gave every parent an entry
                if (up.mark == _epoch) continue;
                up.mark = _epoch;
                _stack.push_back(p);
            }
        }
        return false;
    }

    void addEdge(const OVMediaGroup* parent, const OVMediaGroup* child) {
        _parents.try_emplace(parent);
        _parents[child].parents.push_back(parent);
    }

    /// Checks and records in one step; false when the edge was refused.
    bool tryAddEdge(const OVMediaGroup* parent, const OVMediaGroup* child) {
        if (wouldCloseCycle(parent, child)) return false;
        addEdge(parent, child);
        return true;
    }

private:
    struct Entry {
        std::vector<const OVMediaGroup*> parents;
        std::uint64_t mark = 0;
    };
    std::unordered_map<const OVMediaGroup*, Entry> _parents;
    std::vector<const OVMediaGroup*> _stack;
    std::uint64_t _epoch = 0;
};

}  // namespace ov::library
