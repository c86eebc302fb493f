//===- LibraryRoot.cpp - the published root made from the walk's list ---*- C++ -*-===//
#include "library/LibraryRoot.h"

#include <string>

#include "host/OVMediaGroupWalk.h"
#include "library/GroupAncestry.h"

namespace ov::library {
namespace {

/// The edges the walk made, for the root's own check: only needed when the root is a
/// playlist that names a parent, since otherwise nothing leads back to it.
GroupAncestry ancestryOf(const std::vector<OVMediaGroupPtr>& list) {
    GroupAncestry ancestry;
    OVMediaGroupWalk::forEachGroupOnce(list, [&](const OVMediaGroupPtr& group) {
        for (const auto& child : group->childGroups())
            if (child) ancestry.addEdge(group.get(), child.get());
    });
    return ancestry;
}

}  // namespace

void shapeRoot(std::vector<OVMediaGroupPtr>& list, std::intptr_t majorVersion, OVImagePtr icon,
               ov::platform::Timestamp fileDate) {
    const bool masterIsRoot = majorVersion > kLastVersionWithoutMasterRoot;
    const OVMediaGroupPtr root =
        masterIsRoot ? list[0] : std::make_shared<OVMediaGroup>(&OVMelvanoRootGroupTypeIdentifier);
    const std::size_t start = masterIsRoot ? 1 : 0;
    root->setName(std::string(OVMelvano));
    root->setID(std::string(OVMelvano));
    root->setIcon(std::move(icon));
    root->setModificationDate(fileDate);

    std::vector<OVMediaGroupPtr> children;
    for (std::size_t i = start; i < list.size(); ++i)
        if (!list[i]->parentID()) children.push_back(list[i]);
    // The master playlist may name a parent in a damaged file: a top-level group that
    // already leads to it is not made its child as well.
    if (masterIsRoot && root->parentID()) {
        GroupAncestry ancestry = ancestryOf(list);
        std::erase_if(children,
                      [&](const OVMediaGroupPtr& child) { return !ancestry.tryAddEdge(root.get(), child.get()); });
    }
    root->setChildGroups(std::move(children));
    if (!masterIsRoot) list.insert(list.begin(), root);
}

}  // namespace ov::library
