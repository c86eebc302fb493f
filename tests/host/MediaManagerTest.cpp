//===- MediaManagerTest.cpp - manager state, published tree, walks, forwarding ---*- C++ -*-===//
#include <gtest/gtest.h>

#include "RecordingMachinery.h"
#include "TestFolder.h"
#include "host/OVMediaManager.h"
#include "host/OVMelvanoMediaManager.h"

namespace {

// Exercises OVMediaManager from the outside: its fresh state, the lazy load lock, batch counting,
// announced changes of the root, walks of the group tree, localized strings and the hand-over of
// load operations to the installed machinery. The fixture gives each test a new manager, while
// RecordingMachinery is one instance shared by the process and has to be drained first. Tree tests
// build groups and objects by hand, publish the root and compare the flattened lists by name.
OVMediaGroupPtr named(std::string name) {
    auto g = std::make_shared<OVMediaGroup>(&OVMelvanoPlaylistTypeIdentifier);
    g->setName(std::move(name));
    return g;
}

OVMediaObjectPtr song(std::string name) { return std::make_shared<OVMediaObject>(1, std::move(name)); }

// Keeps order and duplicates, so comparing the result checks the visiting order as well as the
// contents. Each entry must be non-null and carry a name, because both are dereferenced unchecked.
std::vector<std::string> names(const std::vector<OVMediaGroupPtr>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(*g->name());
    return out;
}

std::vector<std::string> names(const std::vector<OVMediaObjectPtr>& objects) {
    std::vector<std::string> out;
    for (const auto& o : objects) out.emplace_back(*o->name());
    return out;
}

class OVMediaManagerTest : public ::testing::Test {
protected:
    // The manager is a member and exists before SetUp runs, so calls recorded while it was
    // constructed are dropped here along with those of earlier tests. The forwarding test compares
    // the complete call list and would fail on leftovers.
    void SetUp() override { RecordingMachinery::instance().take(); }
    std::shared_ptr<OVMediaManager> _manager = std::make_shared<OVMediaManager>();
};

TEST_F(OVMediaManagerTest, StartsAsTheLoadStateTableSays) {
    EXPECT_TRUE(_manager->_init());
    EXPECT_FALSE(_manager->isLoading());
    EXPECT_TRUE(_manager->needsReload());
    EXPECT_FALSE(_manager->isCancelLoadData());
    EXPECT_FALSE(_manager->_isLoadDataQueued());
    EXPECT_FALSE(_manager->isAutoReloadEnabled());
    EXPECT_FALSE(_manager->didCreateLoadDataLock());
    EXPECT_FALSE(_manager->isLoaded());
    EXPECT_TRUE(_manager->canBatch());
    EXPECT_EQ(_manager->loadThreadPriority(), 0.5);
    // Before any load the date is distantPast, not an empty value, so it can be compared with a
    // real date and sorts before it.
    EXPECT_EQ(_manager->modificationDate(), ov::platform::Timestamp::distantPast());
    EXPECT_FALSE(_manager->rootMediaGroup());
    EXPECT_FALSE(_manager->pluginIdentifier());
    EXPECT_FALSE(_manager->pluginBundle());
    EXPECT_TRUE(_manager->canLoadData());
}

// The base class answers null for each optional interface, so a host has to test the pointer
// before it uses one.
TEST_F(OVMediaManagerTest, AdoptsNoOptionalInterface) {
    EXPECT_EQ(_manager->description(), nullptr);
    EXPECT_EQ(_manager->exchange(), nullptr);
    EXPECT_EQ(_manager->contextMenus(), nullptr);
    EXPECT_EQ(_manager->artwork(), nullptr);
}

// Passing false only asks for the lock and leaves it unmade; passing true creates it. From then on
// both forms must return the same pointer, since two callers holding different mutexes would not
// exclude each other.
TEST_F(OVMediaManagerTest, LoadLockIsMadeOnlyWhenDemanded) {
    EXPECT_EQ(_manager->loadDataLock(false), nullptr);
    EXPECT_FALSE(_manager->didCreateLoadDataLock());
    std::mutex* lock = _manager->loadDataLock(true);
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(_manager->didCreateLoadDataLock());
    EXPECT_EQ(_manager->loadDataLock(false), lock);
    EXPECT_EQ(_manager->loadDataLock(true), lock);
}

// The count goes 1, 2 with the begins and 1, 0, 0 with the three commits. The last begin must give
// 1: had the extra commit taken the count to -1, it would give 0 and the new batch would look
// closed.
TEST_F(OVMediaManagerTest, BatchesNestAndAnUnmatchedCommitStopsAtZero) {
    _manager->beginBatch();
    _manager->beginBatch();
    EXPECT_EQ(_manager->openBatches(), 2);
    _manager->commitBatch();
    _manager->commitBatch();
    _manager->commitBatch();
    EXPECT_EQ(_manager->openBatches(), 0);
    _manager->beginBatch();
    EXPECT_EQ(_manager->openBatches(), 1);
}

TEST_F(OVMediaManagerTest, PublishingAnnouncesAroundTheStoreWithoutHoldingTheLock) {
    auto root = named("root");
    std::vector<std::string> seen;
    _manager->addObserver([&](std::string_view key, ov::platform::ChangePhase phase) {
        // Reading the root from inside an announcement proves the lock is not held.
        const OVMediaGroupPtr current = _manager->rootMediaGroup();
        seen.push_back(std::string(key) + (phase == ov::platform::ChangePhase::Will ? " will " : " did ") +
                       (current ? *current->name() : "none"));
    });
    // Observers run inside the setter: at Will the getter still returns the old root, at Did the
    // new one. The first call therefore logs none then root, the second root then none, which
    // shows that clearing the root is announced like setting it.
    _manager->setRootMediaGroup(root);
    _manager->setRootMediaGroup(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"rootMediaGroup will none", "rootMediaGroup did root",
                                              "rootMediaGroup will root", "rootMediaGroup did none"}));
}

TEST_F(OVMediaManagerTest, BookkeepingOfTheRoot) {
    // With either argument this call leaves the loaded flag down; setLoaded alone raises it here,
    // and calling it twice changes nothing further.
    _manager->checkAndCreateRootMediaGroup(false);
    _manager->checkAndCreateRootMediaGroup(true);
    EXPECT_FALSE(_manager->isLoaded());
    _manager->setLoaded();
    _manager->setLoaded();
    EXPECT_TRUE(_manager->isLoaded());
    _manager->setModificationDate({1234, 5});
    EXPECT_EQ(_manager->modificationDate(), (ov::platform::Timestamp{1234, 5}));
}

TEST_F(OVMediaManagerTest, MediaGroupsAndObjectsOfADagWithSharedChildren) {
    // root has A and B; A has C and D; B has D; D has C. D and C are shared.
    auto root = named("root"), a = named("A"), b = named("B"), c = named("C"), d = named("D");
    auto s1 = song("s1"), s2 = song("s2"), s3 = song("s3");
    root->setChildGroups({a, b});
    a->setChildGroups({c, d});
    b->setChildGroups({d});
    d->setChildGroups({c});
    root->setMediaObjects({s1, s2});
    a->setMediaObjects({s2, s3, s2});
    c->setMediaObjects({s3, nullptr});
    d->setMediaObjects({s1});
    _manager->setRootMediaGroup(root);
    // Depth first, parent before children, each group at its first place only: A brings C and D,
    // D's child C is already listed, then B follows and its D is skipped. A breadth-first walk
    // would give root, A, B, C, D.
    EXPECT_EQ(names(_manager->mediaGroups()), (std::vector<std::string>{"root", "A", "C", "D", "B"}));
    // Objects are gathered in the same group order and kept at first sight: root gives s1 and s2,
    // A adds only s3 although it lists s2 twice, and C and D add nothing new. The null entry in C
    // is passed over.
    EXPECT_EQ(names(_manager->mediaObjects()), (std::vector<std::string>{"s1", "s2", "s3"}));
}

TEST_F(OVMediaManagerTest, WalksEndOnCyclesSelfChildrenAndHoles) {
    auto root = named("root"), a = named("A"), b = named("B");
    root->setChildGroups({a, nullptr, root});
    a->setChildGroups({b, a});
    // B points back to both of its ancestors and to itself, so a walk without a record of visited
    // groups would never end.
    b->setChildGroups({root, a, b});
    auto s = song("s");
    b->setMediaObjects({s});
    a->setMediaObjects({s});
    _manager->setRootMediaGroup(root);
    // These checks are EXPECT, not ASSERT, so that a failure does not return early and skip the
    // cutting of the cycle below.
    EXPECT_EQ(names(_manager->mediaGroups()), (std::vector<std::string>{"root", "A", "B"}));
    EXPECT_EQ(names(_manager->mediaObjects()), (std::vector<std::string>{"s"}));
    // The cycle keeps the groups alive; break it so the test leaks nothing.
    for (auto* g : {root.get(), a.get(), b.get()}) g->setChildGroups({});
}

// A walk or a destructor that recursed once per level would need 200000 nested frames here.
TEST_F(OVMediaManagerTest, AVeryDeepTreeNeedsNoDeepStack) {
    auto root = named("0");
    OVMediaGroupPtr tail = root;
    constexpr int kDepth = 200000;
    for (int i = 1; i < kDepth; ++i) {
        auto child = named(std::to_string(i));
        tail->addChildGroup(child);
        tail = child;
    }
    _manager->setRootMediaGroup(root);
    // This list holds a reference to every group, so none of them is freed before the test
    // returns. By then the loop below has cut the links, and each group dies without pulling down
    // a chain.
    const auto groups = _manager->mediaGroups();
    // Fatal on mismatch because back() on an empty list is undefined. The names are the depths, so
    // the last one must be 199999.
    ASSERT_EQ(groups.size(), static_cast<std::size_t>(kDepth));
    EXPECT_EQ(*groups.back()->name(), std::to_string(kDepth - 1));
    // Taking the chain apart from the top keeps its destruction shallow too.
    _manager->setRootMediaGroup(nullptr);
    tail.reset();
    while (root) {
        // The child has to be taken before the list is cleared, as clearing it drops the parent's
        // reference and leaves nothing to continue from.
        OVMediaGroupPtr next = root->childGroups().empty() ? nullptr : root->childGroups().front();
        root->setChildGroups({});
        root = std::move(next);
    }
}

TEST_F(OVMediaManagerTest, NoRootNoGroups) {
    EXPECT_TRUE(_manager->mediaGroups().empty());
    EXPECT_TRUE(_manager->mediaObjects().empty());
}

TEST_F(OVMediaManagerTest, LocalizedStringsComeFromTheBundlesTable) {
    TestFolder folder;
    folder.write("Test.ovplugin/Resources/Localizable.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>OpenMelvano</key><string>Open Melvano</string>"
                 "<key>Number</key><integer>5</integer>"
                 "<key>Empty</key><string></string>"
                 "</dict></plist>\n");
    folder.write("Other.ovplugin/Resources/Localizable.plist",
                 "<?xml version=\"1.0\"?><plist "
                 "version=\"1.0\"><dict><key>OpenMelvano</key><string>Other</string></dict></plist>");
    folder.write("Broken.ovplugin/Resources/Localizable.plist", "<plist><dict><key>x</key>");
    folder.write("Bare.ovplugin/Info.plist", "<plist version=\"1.0\"><dict/></plist>");

    EXPECT_FALSE(_manager->localizedString("OpenMelvano"));  // no bundle
    _manager->setPluginBundle(ov::platform::Bundle::atPath(folder.path() + "/Test.ovplugin"));
    ASSERT_TRUE(_manager->pluginBundle());
    EXPECT_EQ(_manager->localizedString("OpenMelvano"), "Open Melvano");
    EXPECT_EQ(_manager->localizedString("Empty"), "");
    // A key whose value is not a string answers like a missing key; the integer 5 is not turned
    // into text.
    EXPECT_FALSE(_manager->localizedString("Number"));
    EXPECT_FALSE(_manager->localizedString("Missing"));

    // The same key now has to answer from the new bundle. A table kept from the first one would
    // still give "Open Melvano".
    _manager->setPluginBundle(ov::platform::Bundle::atPath(folder.path() + "/Other.ovplugin"));
    EXPECT_EQ(_manager->localizedString("OpenMelvano"), "Other");
    // One table is cut off in the middle of the XML and the other bundle has no table at all. Both
    // give no string, and neither may fall back on "Other" from the bundle set before.
    for (const char* bundle : {"/Broken.ovplugin", "/Bare.ovplugin"}) {
        SCOPED_TRACE(bundle);
        _manager->setPluginBundle(ov::platform::Bundle::atPath(folder.path() + bundle));
        EXPECT_FALSE(_manager->localizedString("OpenMelvano"));
    }
}

TEST_F(OVMediaManagerTest, IdentityIsCopiedOut) {
    _manager->setPluginIdentifier("org.ovbrowse.test");
    // Taken before the second set and read after it: the caller's value must not change when the
    // manager gets a new identifier.
    auto identifier = _manager->pluginIdentifier();
    _manager->setPluginIdentifier("org.ovbrowse.other");
    EXPECT_EQ(*identifier, "org.ovbrowse.test");
    EXPECT_EQ(*_manager->pluginIdentifier(), "org.ovbrowse.other");
}

TEST_F(OVMediaManagerTest, LoadOperationsReachTheInstalledMachinery) {
    RecordingMachinery& machinery = RecordingMachinery::instance();
    EXPECT_EQ(OVMediaManager::loadMachinery(), &machinery);
    // This recorder lives on the stack. If the second installation replaced the first, the process
    // would keep a pointer to it after the test ends.
    RecordingMachinery other;
    OVMediaManager::installLoadMachinery(&other);  // the first installation stays
    EXPECT_EQ(OVMediaManager::loadMachinery(), &machinery);

    OVMediaManager& m = *_manager;
    EXPECT_TRUE(m.loadData());
    EXPECT_TRUE(m.reloadData());
    EXPECT_TRUE(m._loadData());
    m._loadDataIfNeeded();
    m.cancelLoadData();
    m.unloadData();
    m._loadDataThreaded();
    m._unloadDataThreaded();
    m._performLoadData();
    // The return value is passed through as well: the manager hands back the very root the
    // recorder supplies.
    EXPECT_EQ(m.performLoadData(), machinery.loadedRoot);
    m.lockLoadData();
    m.unlockLoadData();
    EXPECT_TRUE(m.isLoadingDisabled());
    OVImagePtr icon = m.iconNamed("playlist_10");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->name(), "playlist_10");
    m._privateInit();
    m._privateDealloc();
    EXPECT_TRUE(m.canLoadData());  // the host's own answer, not the machinery's

    // The recorder logs the name of each operation, with the argument appended for iconNamed.
    // canLoadData is absent from the sixteen entries because the manager answers it without the
    // machinery.
    const std::vector<std::string> expected = {
        "loadData",        "reloadData",        "_loadData",           "_loadDataIfNeeded",     "cancelLoadData",
        "unloadData",      "_loadDataThreaded", "_unloadDataThreaded", "_performLoadData",      "performLoadData",
        "lockLoadData",    "unlockLoadData",    "isLoadingDisabled",   "iconNamed:playlist_10", "_privateInit",
        "_privateDealloc",
    };
    const auto calls = machinery.take();
    // Fatal on mismatch, since the loop indexes both lists by the same position.
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].first, expected[i]);
        // The manager passes itself along, which lets one machinery serve several managers.
        EXPECT_EQ(calls[i].second, &m);
    }
}

// The base answers no icon for a known type as well as for null, so callers must cope with an
// empty result.
TEST(OVMelvanoMediaManager, TheBaseHasNoGroupIcons) {
    OVMelvanoMediaManager manager;
    EXPECT_FALSE(manager.iconForMediaGroupTypeIdentifier(&OVMelvanoPlaylistTypeIdentifier));
    EXPECT_FALSE(manager.iconForMediaGroupTypeIdentifier(nullptr));
}

}  // namespace
