//===- GeneratedLibraryTest.cpp - invariants of the model on a generated library ---*- C++ -*-===//
#include <cstdlib>
#include <unordered_set>

#include "tests/library/LibraryFixtures.h"

namespace {

/// Every group reachable from root, each once.
std::vector<OVMediaGroupPtr> reachable(const OVMediaGroupPtr& root) {
    std::vector<OVMediaGroupPtr> out;
    std::unordered_set<const OVMediaGroup*> seen;
    std::vector<OVMediaGroupPtr> stack{root};
    while (!stack.empty()) {
        auto g = stack.back();
        stack.pop_back();
        // A group with several parents is pushed once for each of them but kept only at its first
        // visit. This also ends the walk if the groups form a cycle.
        if (!seen.insert(g.get()).second) continue;
        out.push_back(g);
        for (const auto& c : g->childGroups()) stack.push_back(c);
    }
    return out;
}

}  // namespace

TEST(GeneratedLibrary, ModelInvariants) {
    const std::string tool = OV_MAKE_LIBRARY;
    // Without the generator there is nothing to check, so the test is skipped rather than failed.
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "no library generator at " << tool;
    fx::TempDir dir;
    const std::string path = dir.file("Library.xml");
    // The quotes keep paths with spaces together as one shell argument.
    const std::string command = "python3 '" + tool + "' --tracks 300 --out '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    auto plugin = fx::makePlugin();
    plugin->setDBasePath(path);
    const auto root = fx::runLoad(*plugin);
    ASSERT_TRUE(root);
    // Must hold before the next line takes the first element.
    ASSERT_EQ(plugin->moviePlaylists().size(), 1u);
    const auto movies = plugin->moviePlaylists()[0];
    EXPECT_TRUE(fx::isAcyclic({root}));
    EXPECT_TRUE(fx::isAcyclic({movies}));
    EXPECT_EQ(plugin->majorAppVersion(), 12);

    // One object per track ID across both trees.
    std::unordered_map<std::string, const OVMediaObject*> byID;
    std::size_t groupCount = 0;
    for (const auto& tree : {root, movies}) {
        for (const auto& g : reachable(tree)) {
            ++groupCount;
            for (const auto& o : g->mediaObjects()) {
                ASSERT_TRUE(o && o->ID());
                // Keeps the first object seen for an ID. When the same track turns up in another
                // group or in the other tree, the comparison below demands the same pointer, not
                // just an equal object.
                const auto [it, isNew] = byID.try_emplace(std::string(*o->ID()), o.get());
                EXPECT_EQ(it->second, o.get()) << "track " << *o->ID() << " made twice";
                // The tracks' properties and the root's attributes come from one shared document.
                EXPECT_EQ(o->sourceProperties().document(), root->attributes().document());
            }
        }
    }
    EXPECT_GT(byID.size(), 100u);
    // The generator was asked for 300 tracks, so more IDs than that cannot be right.
    EXPECT_LE(byID.size(), 300u);
    EXPECT_GT(groupCount, 10u);
    for (const auto& o : movies->mediaObjects()) EXPECT_EQ(o->mediaType(), OVMediaTypeVideo);
    // The loop above would pass on an empty list, so this makes sure it checked something.
    EXPECT_FALSE(movies->mediaObjects().empty());

    // Every top-level group is the root's child; every nested one is its folder's child.
    const auto published = reachable(root);
    // An ID maps to a list because several groups may carry the same one.
    std::unordered_map<std::string, std::vector<const OVMediaGroup*>> byPersistentID;
    for (const auto& g : published)
        if (g->ID()) byPersistentID[*g->ID()].push_back(g.get());
    for (const auto& g : published) {
        // Passes over the root itself and folder groups without attributes, which have no playlist
        // dictionary behind them.
        if (g == root || (g->typeIdentifier() == &OVMelvanoFolderPlaylistTypeIdentifier && !g->attributes())) continue;
        if (!g->parentID()) {
            EXPECT_NE(std::find(root->childGroups().begin(), root->childGroups().end(), g), root->childGroups().end())
                << *g->name();
            continue;
        }
        const auto parents = byPersistentID.find(*g->parentID());
        ASSERT_NE(parents, byPersistentID.end()) << *g->name();
        // Takes the first group with the parent's ID as the parent; the entry exists only because
        // a group was added to it, so front() is valid.
        const auto& siblings = parents->second.front()->childGroups();
        EXPECT_NE(std::find(siblings.begin(), siblings.end(), g), siblings.end()) << *g->name();
    }
    EXPECT_EQ(plugin->playlists().size(), 0u);  // nothing published by a bare performLoadData
}
