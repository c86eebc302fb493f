//===- ImageManagerTest.cpp - named images of bundles, cached once ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "TestFolder.h"
#include "host/OVMediaBrowserImageManager.h"

namespace {

// Checks how images are looked up by name in a bundle's Resources folder and cached, misses
// included. SetUp writes a small bundle holding good, damaged and misplaced images, then opens it;
// the tests ask a manager of their own for names and compare the returned pointers. Since each
// test gets a new fixture, the cache starts empty and no result comes from an earlier test.
class OVMediaBrowserImageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        _folder.write("Icons.ovplugin/Resources/playlist.png", kTinyPNG);
        _folder.write("Icons.ovplugin/Resources/broken.png", "not a png at all");
        // Damage that only a read of the whole file finds: its pixels are decoded later.
        _folder.write("Icons.ovplugin/Resources/cut.png", kTinyPNG.substr(0, kTinyPNG.size() - 20));
        std::string flipped(kTinyPNG);
        flipped[45] ^= 0x04;  // inside the compressed pixels
        _folder.write("Icons.ovplugin/Resources/flipped.png", flipped);
        _folder.write("Icons.ovplugin/outside.png", kTinyPNG);  // beside Resources/, not in it
        _folder.write("Icons.ovplugin/Resources/Sub/inner.png", kTinyPNG);
        _bundle = ov::platform::Bundle::atPath(_folder.path() + "/Icons.ovplugin");
        ASSERT_TRUE(_bundle);
    }
    TestFolder _folder;
    std::shared_ptr<ov::platform::Bundle> _bundle;
    OVMediaBrowserImageManager _images;  // a fresh cache per test
};

TEST_F(OVMediaBrowserImageManagerTest, AnImageIsDecodedOnceAndSharedByEveryCaller) {
    OVImagePtr first = _images.imageNamed("playlist", _bundle);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name(), "playlist");
    ASSERT_TRUE(first->bitmap());
    EXPECT_EQ(first->bitmap()->width, 2u);
    EXPECT_EQ(first->bitmap()->height, 1u);
    // Pointers are compared, so a second decode with equal pixels would fail here.
    EXPECT_EQ(_images.imageNamed("playlist", _bundle), first);
    // Another bundle object on the same folder shares the cache entry.
    EXPECT_EQ(_images.imageNamed("playlist", ov::platform::Bundle::atPath(_bundle->bundlePath())), first);
    EXPECT_EQ(&OVMediaBrowserImageManager::sharedInstance(), &OVMediaBrowserImageManager::sharedInstance());
}

TEST_F(OVMediaBrowserImageManagerTest, MissesAreNone) {
    // Names are given without extension and may not lead out of Resources or into a subfolder. The
    // last one has an explicit length of 10 to keep its zero byte; cut at that byte it would read
    // "playlist" and be found.
    const std::string_view names[] = {"missing",    "broken",       "cut", "flipped", "",
                                      "../outside", "Sub/inner",    "/etc/passwd",
                                      "..",         "playlist.png", std::string_view("playlist\0x", 10)};
    for (std::string_view name : names) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(_images.imageNamed(name, _bundle));
        EXPECT_FALSE(_images.imageNamed(name, _bundle));  // the cached miss
    }
    EXPECT_FALSE(_images.imageNamed("playlist", nullptr));
}

TEST_F(OVMediaBrowserImageManagerTest, ConcurrentRequestsAllGetTheSameObject) {
    constexpr int kThreads = 8;
    std::vector<OVImagePtr> results(kThreads);
    // The latch holds the threads until all eight have arrived, so their first requests meet an
    // empty cache together.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes only its own slot of a vector sized beforehand, so no lock is
            // needed; the joins come before the reads.
            results[i] = _images.imageNamed("playlist", _bundle);
        });
    }
    for (auto& t : threads) t.join();
    ASSERT_TRUE(results[0]);
    for (const auto& image : results) EXPECT_EQ(image, results[0]);
    EXPECT_EQ(_images.imageNamed("playlist", _bundle), results[0]);
}

}  // namespace
