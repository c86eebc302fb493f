//===- ExportsTest.cpp - the bundle's plain symbols and its factory ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "core/BundleExports.h"
#include "core/OVMelvanoPlugin.h"

namespace {

// Checks the bundle's plain exports: the hex reader, against a table and an unterminated buffer,
// the fixed constants, and the factory, which hands its object back through an out parameter.
TEST(HexStringToUInt64Test, ReadsHexDigitsAndSkipsTheRest) {
    struct Case {
        std::string text;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"00FF", 255},
        {"ff", 255},
        {"f-f", 255},
        {"0x1F", 31},
        {"FFFFFFFFFFFFFFFF", std::numeric_limits<std::uint64_t>::max()},
        {"10000000000000000", 0},  // a 1 and sixteen zeros: the 1 falls off the top
        {"123456789abcdef0123", 0x456789ABCDEF0123},
        {"", 0},
        {"xyz +.", 0},
        {" 1 a ", 0x1A},
        {"g1G", 1},
        {std::string("A\0B", 3), 0xAB},
        {"\xC3\xA9"
         "7",
         7},
        {"4A8F2C1D9E3B7F60", 0x4A8F2C1D9E3B7F60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The size goes in separately, so the NUL inside "A\0B" is skipped like other non-digits
        // and the result is 0xAB. In " 1 a " the 1 is shifted up four bits and 10 added, giving
        // 0x1A.
        EXPECT_EQ(HexStringToUInt64(static_cast<std::uint32_t>(c.text.size()), c.text.data()), c.expected);
    }
}

TEST(HexStringToUInt64Test, ReadsExactlyCountCharacters) {
    const char text[] = {'1', '2', 'F', 'F'};  // no terminator
    EXPECT_EQ(HexStringToUInt64(2, text), 0x12u);
    EXPECT_EQ(HexStringToUInt64(0, text), 0u);
    // With a count of zero the pointer must not be read, so null is accepted.
    EXPECT_EQ(HexStringToUInt64(0, nullptr), 0u);
    EXPECT_EQ(HexStringToUInt64(4, text), 0x12FFu);
}

TEST(ExportsTest, Constants) {
    EXPECT_EQ(_doThatOtherThing(), 0);
    EXPECT_STREQ(OVBrenix9Staldor31LoadingLockIdentifier, "Brenix9Staldor31LoadingLock");
    EXPECT_EQ(OVMBMelvanoPluginVersionNumber, 252.0);
    EXPECT_STREQ(reinterpret_cast<const char*>(OVMBMelvanoPluginVersionString),
                 "@(#)PROGRAM:OVMBMelvanoPlugin  PROJECT:OVMBPlugins-252\n");
}

TEST(ExportsTest, FactoryMakesThePrincipalObject) {
    std::shared_ptr<OVMediaManager> made;
    OVMelvanoPluginCreate(&made);
    ASSERT_TRUE(made);
    // The factory returns a base pointer; the cast shows that the object behind it is the concrete
    // plug-in.
    EXPECT_TRUE(std::dynamic_pointer_cast<OVMelvanoPlugin>(made));
    EXPECT_TRUE(OVMediaManager::loadMachinery());
    OVMelvanoPluginCreate(nullptr);  // nowhere to put it: nothing happens
}

}  // namespace
