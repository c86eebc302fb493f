//===- main.cpp - a program that embeds the installed host framework ---*- C++ -*-===//
//
// Usage: consumer [LIBRARY.xml]
// Builds a small tree with the host's records and tells where the plug-ins are found;
// given a library, loads the plug-in from there and prints its tree's top groups.
//===----------------------------------------------------------------------------===//
#include <ovhost/OVHost.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    auto shared = std::make_shared<OVMediaGroup>(&OVMelvanoPlaylistTypeIdentifier);
    auto root = std::make_shared<OVMediaGroup>(&OVMelvanoRootGroupTypeIdentifier);
    root->setChildGroups({shared, shared});
    root->setName(std::string("root"));
    std::printf("%zu groups, sorted rank %d\n", OVMediaGroupWalk::countDistinctGroups({root.get()}),
                root->MelvanoPlaylistDisplayOrder());
    // A program outside the installed tree finds its plug-ins all the same.
    std::printf("plug-ins: %s\n", OVPluginManager::defaultPluginsFolder().c_str());
    if (argc < 2) return 0;

    const ov::platform::Expected<std::string> folder = OVPluginHosting::usePrivateLibrary(argv[1]);
    if (!folder) {
        std::fprintf(stderr, "consumer: %s\n", folder.message().c_str());
        return 1;
    }
    const OVHostedPlugin hosted =
        OVPluginHosting::loadPluginAndWaitForTree(OVMelvanoPluginIdentifier, std::chrono::minutes(1));
    OVPluginHosting::removePrivateFolder(*folder);
    if (!hosted.root) {
        std::fprintf(stderr, "consumer: %s\n", hosted.error.c_str());
        return 1;
    }
    OVMediaManagerDescription* description = hosted.manager->description();
    std::printf("%s, written by version %ld\n", hosted.root->name().value_or("(root)").c_str(),
                description ? static_cast<long>(description->majorAppVersion()) : -1L);
    for (const OVMediaGroupPtr& group : hosted.root->childGroups())
        std::printf("  %s  %zu objects\n", group->name().value_or("").c_str(), group->mediaObjects().size());
    return 0;
}
