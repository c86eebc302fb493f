//===- main.cpp - builds a small tree with the installed host framework ---*- C++ -*-===//
#include <cstdio>
#include <memory>

#include "host/OVMediaGroup.h"
#include "host/OVMediaGroupWalk.h"
#include "host/OVPluginManager.h"

int main() {
    auto shared = std::make_shared<OVMediaGroup>(&OVMelvanoPlaylistTypeIdentifier);
    auto root = std::make_shared<OVMediaGroup>(&OVMelvanoRootGroupTypeIdentifier);
    root->setChildGroups({shared, shared});
    root->setName(std::string("root"));
    std::printf("%zu groups, sorted rank %d\n", OVMediaGroupWalk::countDistinctGroups({root.get()}),
                root->MelvanoPlaylistDisplayOrder());
    // A program outside the installed tree finds its plug-ins all the same.
    std::printf("plug-ins: %s\n", OVPluginManager::defaultPluginsFolder().c_str());
    return 0;
}
