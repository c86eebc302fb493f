//===- RegistryTest.cpp - the application registry by creator code ---*- C++ -*-===//
#include "platform/desktop/ApplicationRegistry.h"

#include <gtest/gtest.h>

#include "PlatformTestSupport.h"
#include "platform/services/Preferences.h"

namespace ov::platform {
namespace {

// Tests the lookup of an application's path by four-character creator code in applications.plist.
// The fixture redirects the process-wide preferences store to a temporary folder, each test writes
// its registry there, and findApplication is then asked for codes with optional identifier and
// name filters.
constexpr std::uint32_t player = 0x6D6C7668;  // "mlvh"

// Points the process's store at a private folder, as a host does for a plug-in.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // The store outlives the test, so its folder is saved before being changed and put back in
        // TearDown.
        _oldFolder = PreferencesStore::standard().folder();
        PreferencesStore::standard().setFolder(tmp.path());
    }
    void TearDown() override { PreferencesStore::standard().setFolder(_oldFolder); }
    void writeRegistry(std::string_view body) { tmp.write("applications.plist", test::xmlPlist(body)); }

    test::TempFolder tmp;

private:
    std::string _oldFolder;
};

// The highest byte comes first: 0x6D, 0x6C, 0x76, 0x68 read as m, l, v, h. Zero still gives four
// characters, and the expected string is built by count because a literal would end at its first
// null.
TEST(RegistryCreator, Text) {
    EXPECT_EQ(creatorCodeText(player), "mlvh");
    EXPECT_EQ(creatorCodeText(0x3F3F3F3F), "????");
    EXPECT_EQ(creatorCodeText(0), std::string(4, '\0'));
}

// The registry mixes usable entries with ones lacking a Path, holding a Path that is not a string,
// or not being a dictionary at all; those must give no result.
TEST_F(Registry, Lookups) {
    EXPECT_EQ(applicationRegistryPath(), tmp.file("applications.plist"));
    writeRegistry(R"(<dict>
        <key>mlvh</key><dict><key>Path</key><string>/Applications/Melvano.app</string>
            <key>Bundle Identifier</key><string>org.melvano.player</string><key>Name</key><string>Melvano</string></dict>
        <key>nopa</key><dict><key>Bundle Identifier</key><string>x</string></dict>
        <key>badp</key><dict><key>Path</key><integer>7</integer></dict>
        <key>bare</key><dict><key>Path</key><string>/Applications/Bare.app</string></dict>
        <key>strg</key><string>/not/a/dictionary</string>
    </dict>)");
    // A nullopt filter is not checked, while a given one must match. The bare entry has no
    // identifier, so it is found without a filter but not when "any.identifier" is asked for.
    struct Case {
        std::uint32_t creator;
        std::optional<std::string_view> identifier, name;
        std::optional<std::string> expected;
    } cases[] = {
        {player, std::nullopt, std::nullopt, "/Applications/Melvano.app"},
        {player, "org.melvano.player", "Melvano", "/Applications/Melvano.app"},
        {player, "org.melvano.other", std::nullopt, std::nullopt},
        {player, std::nullopt, "Other", std::nullopt},
        {0x6E6F7061 /* nopa */, std::nullopt, std::nullopt, std::nullopt},
        {0x62616470 /* badp */, std::nullopt, std::nullopt, std::nullopt},
        {0x62617265 /* bare */, std::nullopt, std::nullopt, "/Applications/Bare.app"},
        {0x62617265 /* bare */, "any.identifier", std::nullopt, std::nullopt},
        {0x73747267 /* strg */, std::nullopt, std::nullopt, std::nullopt},
        {0x6D697373 /* miss */, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(creatorCodeText(c.creator));
        EXPECT_EQ(findApplication(c.creator, c.identifier, c.name), c.expected);
    }
}

TEST_F(Registry, ReadAfreshAndQuietOnBadFiles) {
    EXPECT_FALSE(findApplication(player, std::nullopt, std::nullopt));  // no file
    writeRegistry("<dict><key>mlvh</key><dict><key>Path</key><string>/A.app</string></dict></dict>");
    EXPECT_EQ(findApplication(player, std::nullopt, std::nullopt), "/A.app");
    writeRegistry("<dict><key>mlvh</key><dict><key>Path</key><string>/B.app</string></dict></dict>");
    EXPECT_EQ(findApplication(player, std::nullopt, std::nullopt), "/B.app");
    // Written directly, without writeRegistry, to leave a document cut off in the middle; it must
    // read as no match.
    tmp.write("applications.plist", "<plist><dict><key>mlvh</key>");
    EXPECT_FALSE(findApplication(player, std::nullopt, std::nullopt));
    // Well formed, but its root is an array and not a dictionary, so the code inside it is no key.
    writeRegistry("<array><string>mlvh</string></array>");
    EXPECT_FALSE(findApplication(player, std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace ov::platform
