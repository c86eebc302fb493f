//===- main.cpp - builds a small tree with the installed host framework ---*- C++ -*-===//
#include <cstdio>
#include <memory>

#include "host/OVMediaGroup.h"
#include "host/OVMediaGroupWalk.h"

// Builds a root group that lists one shared playlist twice as its child, then prints how many
// distinct groups the walk counts from it and the root's display order.
int main() {
    auto shared = std::make_shared<OVMediaGroup>(&OVMelvanoPlaylistTypeIdentifier);
    auto root = std::make_shared<OVMediaGroup>(&OVMelvanoRootGroupTypeIdentifier);
    root->setChildGroups({shared, shared});
    root->setName(std::string("root"));
    std::printf("%zu groups, sorted rank %d\n", OVMediaGroupWalk::countDistinctGroups({root.get()}),
                root->MelvanoPlaylistDisplayOrder());
    return 0;
}
