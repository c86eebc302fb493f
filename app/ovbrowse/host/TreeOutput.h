//===- TreeOutput.h - the published trees as an outline and as JSON ---*- C++ -*-===//
//
// Both writers append to one string, so a command writes its output with one call. They
// write the trees as a host shows them: every group at every place where it stands, in
// bounded stack space; a group that is its own ancestor, or any group met again once the
// places written pass the bound of OVMediaGroupWalk::everyPlace, is written without its
// children and marked repeated, so the output stays linear in the number of groups.
//
// Owns: a TreeView shares the groups it shows. Threads: take the view on the main
// thread (the movie list changes there); the writers are reentrant, and the JSON writer
// reads a large tree's objects on helper threads too, so nothing may change them then.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/OVMediaManager.h"
#include "host/OVMediaManagerDescription.h"

namespace ov::app::browse {

struct TreeView {
    OVMediaGroupPtr root;
    OVMediaGroupPtr movies;
    std::optional<std::string> versionString;
    std::intptr_t majorVersion = 0;
    std::optional<std::string> musicFolder;
};

/// The manager's published trees and the library's version fields, as they are now.
[[nodiscard]] TreeView takeTreeView(OVMediaManager& manager, OVMediaManagerDescription& description);

/// Takes a full part of the output and empties out (it writes the part somewhere).
using JsonSpill = std::function<void(std::string& out)>;

/// The JSON document of tree --json, on one line, without a line end. A repeated group
/// is written with "children": [] and "repeated": true; "objects" holds each object once. With spill, out is
/// handed over whenever it holds a few megabytes, so that the text of a large library
/// never sits in memory whole next to its tree; spill is called on the caller's thread.
/// From 5,000 references on, a second thread gathers the objects while the trees are
/// written, and up to three more format part of them; the text is the same either way.
void appendTreeJson(std::string& out, const TreeView& view, const JsonSpill& spill = {});

/// One media object as "objects" of tree --json holds it: the host's keys, "type" in
/// words, and each fact of kTrackFacts the track has.
void appendMediaObjectJson(std::string& out, const OVMediaObject& object);

struct OutlineOptions {
    int depth = -1;                // levels shown below each root; -1 shows every level
    bool withObjects = false;      // list the objects of each group
    bool typeIdentifiers = false;  // kinds as tree --json names them, not in words
    bool headings = true;          // "Library" before the tree, "Movies" before the movie tree
};

/// The outline: one line per group (name, kind, number of media objects), children
/// indented by two spaces, a repeat ending in "(repeated)".
void appendTreeOutline(std::string& out, const TreeView& view, const OutlineOptions& options);

}  // namespace ov::app::browse
