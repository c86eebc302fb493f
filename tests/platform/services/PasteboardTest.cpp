//===- PasteboardTest.cpp - pasteboards, pasteboard files and their bounded reading ---*- C++ -*-===//
#include "platform/services/Pasteboard.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "PlatformTestSupport.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/services/PasteboardFile.h"

namespace ov::platform {
namespace {

// Checks pasteboards in memory, their form as property list files, and the reading of input up to
// a size limit. A pasteboard keeps an ordered list of types, each with an owner and perhaps data;
// encoding turns it into bytes, and decoding fills another pasteboard from them. The two integers
// here serve as owners by address alone, so their equal values do not matter.
const int kOwnerA = 0, kOwnerB = 0;

TEST(Pasteboard, DeclareStartsNewContentAddKeepsIt) {
    Pasteboard pb("test");
    // The repeated "a" is dropped and the first place kept, giving a, b.
    const auto first = pb.declareTypes({"a", "b", "a"}, &kOwnerA);
    EXPECT_EQ(pb.types(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(pb.setData("1", "a"));
    EXPECT_FALSE(pb.setData("x", "c"));  // not declared
    // Adding returns the same number as the declaration, since the content is not new. "b" is
    // already there and keeps owner A; only "c" is appended with owner B.
    EXPECT_EQ(pb.addTypes({"b", "c"}, &kOwnerB), first);
    EXPECT_EQ(pb.types(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(pb.ownerForType("b"), &kOwnerA);
    EXPECT_EQ(pb.ownerForType("c"), &kOwnerB);
    EXPECT_EQ(pb.dataForType("a"), "1");
    // Declared but never filled, which reads as none and not as an empty string.
    EXPECT_EQ(pb.dataForType("b"), std::nullopt);
    // A new declaration raises the number and clears the data of the earlier content.
    EXPECT_GT(pb.declareTypes({"c"}, nullptr), first);
    EXPECT_EQ(pb.dataForType("a"), std::nullopt);
    EXPECT_EQ(pb.dataForType("c"), std::nullopt);
    // The same name gives the same pasteboard, so pointers can be compared; GeneralPasteboard and
    // "general" are one name.
    EXPECT_EQ(Pasteboard::pasteboardWithName(GeneralPasteboard), Pasteboard::pasteboardWithName("general"));
    EXPECT_NE(Pasteboard::pasteboardWithName(GeneralPasteboard), Pasteboard::pasteboardWithName(DragPasteboard));
}

TEST(Pasteboard, FileCarriesEveryTypeUnderItsMimeType) {
    Pasteboard pb("test");
    const std::string flavor = "CorePasteboardFlavorType 0x6D6C7678";
    // "empty" never receives data, and so it is missing from the types read back below.
    pb.declareTypes({"text/uri-list", "text/plain;charset=utf-8", "empty"}, nullptr);
    pb.addTypes({flavor}, nullptr);
    pb.setData("file:///a\r\n", "text/uri-list");
    // The explicit length keeps the zero byte, which a plain C string would end at.
    pb.setData(std::string("a\0b", 3), "text/plain;charset=utf-8");
    plist::MutableValue dict = plist::MutableValue::dictionary();
    dict.set("Playlists", plist::MutableValue::array());
    ASSERT_TRUE(pb.setPropertyList(plist::buildHandle(dict).value(), flavor));

    std::string file = encodePasteboardFile(pb);
    // In the file the flavor appears under a MIME type; decoding has to turn that back into the
    // flavor.
    EXPECT_NE(file.find("<key>application/x-melvano-library+xml</key>"), std::string::npos);
    Pasteboard back("back");
    const Expected<void> decoded = decodePasteboardFile(std::move(file), back, &kOwnerA);
    ASSERT_TRUE(decoded) << decoded.message();
    EXPECT_EQ(back.types(), (std::vector<std::string>{"text/uri-list", "text/plain;charset=utf-8", flavor}));
    EXPECT_EQ(back.dataForType("text/plain;charset=utf-8"), std::string("a\0b", 3));
    EXPECT_TRUE(back.propertyListForType(flavor)->get("Playlists").is(plist::Type::Array));
    // The owner handed to the decoder becomes the owner of the types it declares.
    EXPECT_EQ(back.ownerForType(flavor), &kOwnerA);
}

TEST(Pasteboard, DamagedFilesChangeNothing) {
    // In order: no bytes, a list cut off after a good entry, a root of the wrong type, an entry of
    // the wrong type, and data that is not base64. The second shows that entries read before the
    // damage are not kept.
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
        // Declared beforehand so that a decoder which cleared or filled the pasteboard before
        // finishing its checks would be caught.
        pb.declareTypes({"kept"}, nullptr);
        const Expected<void> decoded = decodePasteboardFile(std::string(bytes), pb, nullptr);
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().code, ErrorCode::Unsupported);
        EXPECT_NE(decoded.message().find(message), std::string::npos) << decoded.message();
        EXPECT_EQ(pb.types(), (std::vector<std::string>{"kept"}));
    }
}

TEST(Pasteboard, BoundedInputTakesRegularFilesWithinTheLimit) {
    test::TempFolder tmp;
    // Five bytes, to try both sides of the limit: 5 is still accepted, 4 is too small.
    const std::string small = tmp.write("small", "12345");
    // Nobody opens the other end, so a plain blocking open for reading would hang the test here.
    ASSERT_EQ(::mkfifo(tmp.file("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::uint64_t limit;
        const char* error;  // nullptr: read
        ErrorCode code;
    };
    const Case cases[] = {
        {small, 5, nullptr, {}},
        {small, 4, "larger than", ErrorCode::TooLarge},
        {tmp.file("fifo"), 100, "not a regular file", ErrorCode::Io},  // never blocks without a writer
        {tmp.path(), 100, "not a regular file", ErrorCode::Io},
        {tmp.file("missing"), 100, "cannot open", ErrorCode::Io},
    };
    for (const Case& c : cases) {
        // Both cases for the small file print the same path; the limit tells them apart.
        SCOPED_TRACE(c.path);
        const Expected<std::string> bytes = readBoundedInput(c.path, c.limit);
        EXPECT_EQ(bytes.hasValue(), c.error == nullptr) << bytes.message();
        if (c.error) {
            EXPECT_NE(bytes.message().find(c.error), std::string::npos) << bytes.message();
            EXPECT_EQ(bytes.error().code, c.code);
        } else {
            EXPECT_EQ(*bytes, "12345");
        }
    }
}

}  // namespace
}  // namespace ov::platform
