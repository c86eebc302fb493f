//===- PasteboardTest.cpp - pasteboards, pasteboard files and their bounded reading ---*- C++ -*-===//
#include "platform/services/Pasteboard.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "PlatformTestSupport.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/services/PasteboardFile.h"

namespace ov::platform {
namespace {

const int kOwnerA = 0, kOwnerB = 0;

TEST(Pasteboard, DeclareStartsNewContentAddKeepsIt) {
    Pasteboard pb("test");
    const auto first = pb.declareTypes({"a", "b", "a"}, &kOwnerA);
    EXPECT_EQ(pb.types(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(pb.setData("1", "a"));
    EXPECT_FALSE(pb.setData("x", "c"));  // not declared
    EXPECT_EQ(pb.addTypes({"b", "c"}, &kOwnerB), first);
    EXPECT_EQ(pb.types(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(pb.ownerForType("b"), &kOwnerA);
    EXPECT_EQ(pb.ownerForType("c"), &kOwnerB);
    EXPECT_EQ(pb.dataForType("a"), "1");
    EXPECT_EQ(pb.dataForType("b"), std::nullopt);
    EXPECT_GT(pb.declareTypes({"c"}, nullptr), first);
    EXPECT_EQ(pb.dataForType("a"), std::nullopt);
    EXPECT_EQ(pb.dataForType("c"), std::nullopt);
    EXPECT_EQ(Pasteboard::pasteboardWithName(GeneralPasteboard), Pasteboard::pasteboardWithName("general"));
    EXPECT_NE(Pasteboard::pasteboardWithName(GeneralPasteboard), Pasteboard::pasteboardWithName(DragPasteboard));
}

TEST(Pasteboard, FileCarriesEveryTypeUnderItsMimeType) {
    Pasteboard pb("test");
    const std::string flavor = "CorePasteboardFlavorType 0x6D6C7678";
    pb.declareTypes({"text/uri-list", "text/plain;charset=utf-8", "empty"}, nullptr);
    pb.addTypes({flavor}, nullptr);
    pb.setData("file:///a\r\n", "text/uri-list");
    pb.setData(std::string("a\0b", 3), "text/plain;charset=utf-8");
    plist::MutableValue dict = plist::MutableValue::dictionary();
    dict.set("Playlists", plist::MutableValue::array());
    ASSERT_TRUE(pb.setPropertyList(plist::buildHandle(dict).value(), flavor));

    std::string file = encodePasteboardFile(pb);
    EXPECT_NE(file.find("<key>application/x-melvano-library+xml</key>"), std::string::npos);
    Pasteboard back("back");
    std::string error;
    ASSERT_TRUE(decodePasteboardFile(std::move(file), back, &kOwnerA, &error)) << error;
    EXPECT_EQ(back.types(), (std::vector<std::string>{"text/uri-list", "text/plain;charset=utf-8", flavor}));
    EXPECT_EQ(back.dataForType("text/plain;charset=utf-8"), std::string("a\0b", 3));
    EXPECT_TRUE(back.propertyListForType(flavor)->get("Playlists").is(plist::Type::Array));
    EXPECT_EQ(back.ownerForType(flavor), &kOwnerA);
}

TEST(Pasteboard, DamagedFilesChangeNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "not a pasteboard file"},
        {"<plist version=\"1.0\"><dict><key>text/plain</key><data>YQ==</data>", "not a pasteboard file"},
        {"<plist version=\"1.0\"><array/></plist>", "not a dictionary"},
        {"<plist version=\"1.0\"><dict><key>text/plain</key><string>a</string></dict></plist>", "is not data"},
        {"<plist version=\"1.0\"><dict><key>a</key><data>!!</data></dict></plist>", "not a pasteboard file"},
    };
    for (const auto& [bytes, message] : cases) {
        SCOPED_TRACE(bytes);
        Pasteboard pb("test");
        pb.declareTypes({"kept"}, nullptr);
        std::string error;
        EXPECT_FALSE(decodePasteboardFile(std::string(bytes), pb, nullptr, &error));
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_EQ(pb.types(), (std::vector<std::string>{"kept"}));
    }
}

TEST(Pasteboard, BoundedInputTakesRegularFilesWithinTheLimit) {
    test::TempFolder tmp;
    const std::string small = tmp.write("small", "12345");
    ASSERT_EQ(::mkfifo(tmp.file("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::uint64_t limit;
        const char* error;  // nullptr: read
    };
    const Case cases[] = {
        {small, 5, nullptr},
        {small, 4, "larger than"},
        {tmp.file("fifo"), 100, "not a regular file"},  // never blocks without a writer
        {tmp.path(), 100, "not a regular file"},
        {tmp.file("missing"), 100, "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        const auto bytes = readBoundedInput(c.path, c.limit, &error);
        EXPECT_EQ(bytes.has_value(), c.error == nullptr) << error;
        if (c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        } else {
            EXPECT_EQ(*bytes, "12345");
        }
    }
}

}  // namespace
}  // namespace ov::platform
