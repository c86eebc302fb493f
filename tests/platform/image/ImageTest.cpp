//===- ImageTest.cpp - PNG decoding and file icons ---*- C++ -*-===//
#include "platform/image/Image.h"

#include <png.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/image/PNGText.h"

#include "PlatformTestSupport.h"

namespace ov::platform {
namespace {

// Encodes pixels given in the format's own layout with libpng's writer.
std::string encodePNG(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                      const std::vector<std::uint8_t>& pixels, const png_color* colormap = nullptr,
                      int colormapEntries = 0) {
    // libpng requires the structure to be zeroed and its version set before use.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    image.colormap_entries = static_cast<png_uint_32>(colormapEntries);
    png_alloc_size_t size = 0;
    // This only measures: it is a macro that takes the structure and the size variable themselves
    // and stores the needed byte count in size.
    EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, colormap));
    std::string bytes(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, colormap));
    // The write call sets size to the bytes it really used, and the string is cut to that.
    bytes.resize(size);
    return bytes;
}

// Two pixels are not opaque, one of them with alpha 0. Their colours must come back unchanged, so
// a decoder that multiplied colour by alpha would fail.
const std::vector<std::uint8_t> twoByTwoRGBA = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 255};

TEST(Image, DecodesEveryColourTypeToRGBA) {
    // The palette row stores the indices 1 and 0, so the second colour is expected first.
    const png_color palette[2] = {{200, 100, 50}, {1, 2, 3}};
    struct Case {
        const char* what;
        std::string png;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {"rgba", encodePNG(2, 2, PNG_FORMAT_RGBA, twoByTwoRGBA), twoByTwoRGBA},
        {"rgb", encodePNG(2, 1, PNG_FORMAT_RGB, {1, 2, 3, 4, 5, 6}), {1, 2, 3, 255, 4, 5, 6, 255}},
        {"gray", encodePNG(2, 1, PNG_FORMAT_GRAY, {0, 77}), {0, 0, 0, 255, 77, 77, 77, 255}},
        {"gray+alpha", encodePNG(1, 1, PNG_FORMAT_GA, {90, 10}), {90, 90, 90, 10}},
        {"palette", encodePNG(2, 1, PNG_FORMAT_RGB_COLORMAP, {1, 0}, palette, 2), {1, 2, 3, 255, 200, 100, 50, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto bitmap = decodePNG(c.png);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width * bitmap->height * 4, c.expected.size());
        EXPECT_EQ(bitmap->rgba, c.expected);
    }
}

TEST(Image, BadDataGivesNone) {
    const std::string good = encodePNG(2, 2, PNG_FORMAT_RGBA, twoByTwoRGBA);
    std::string corrupt = good;
    // Exclusive or with a mask that is not zero is certain to change the byte, so this copy
    // differs from the good one while keeping its length.
    corrupt[good.size() / 2] ^= 0x5A;
    // The first 8 bytes are the signature alone. Dropping 16 removes the 12 byte end chunk and the
    // 4 byte checksum of the chunk before it.
    const std::string cases[] = {
        "", "not a png", good.substr(0, 8), good.substr(0, good.size() / 2), good.substr(0, good.size() - 16), corrupt};
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(decodePNG(bytes));
    }
}

// An image read on demand is refused up front exactly when the decoder would refuse it:
// every cut and every single-byte change of a few small files, ancillary chunks included.
TEST(Image, ReadOnDemandRefusesWhatTheDecoderRefuses) {
    const png_color palette[2] = {{200, 100, 50}, {1, 2, 3}};
    std::vector<std::uint8_t> stripes(6 * 5 * 4);
    // The product wraps at 256, so neighbouring bytes differ widely: index 6 gives 222 and index 7
    // gives 3.
    for (std::size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<std::uint8_t>(i * 37);
    const std::string rgba = encodePNG(2, 2, PNG_FORMAT_RGBA, twoByTwoRGBA);
    const std::string sources[] = {
        rgba,
        encodePNG(2, 1, PNG_FORMAT_RGB_COLORMAP, {1, 0}, palette, 2),
        encodePNG(6, 5, PNG_FORMAT_RGBA, stripes),
        *pngWithTextEntries(rgba, {{"Thumb::URI", "file:///x"}}),
    };
    for (const std::string& source : sources) {
        std::vector<std::string> variants;
        // The cuts run from no bytes at all to all but the last; the whole file is left to the
        // trailing bytes variant.
        for (std::size_t cut = 0; cut < source.size(); ++cut) variants.push_back(source.substr(0, cut));
        for (std::size_t at = 0; at < source.size(); ++at) {
            // Each mask flips one bit. In a chunk's type 0x20 switches a letter between upper and
            // lower case, which PNG uses to mark such things as whether a chunk may be skipped.
            for (unsigned char mask : {0x01, 0x20, 0x80}) {
                variants.push_back(source);
                variants.back()[at] = static_cast<char>(variants.back()[at] ^ mask);
            }
        }
        variants.push_back(source + "trailing bytes");
        for (const std::string& bytes : variants) {
            const auto decoded = decodePNG(bytes);
            const auto image = imageWithPNGData(bytes, "icon");
            // Only agreement is required, so a harmless change may be accepted as long as both
            // accept it. The bytes are printed because the variants have no names.
            ASSERT_EQ(static_cast<bool>(image), static_cast<bool>(decoded)) << testing::PrintToString(bytes);
            if (!image) continue;
            // An image that was accepted must also decode later, when its bitmap is first asked
            // for.
            ASSERT_TRUE(image->bitmap());
            EXPECT_EQ(image->bitmap()->rgba, decoded->rgba);
            EXPECT_EQ(image->size(), (Size{static_cast<double>(decoded->width), static_cast<double>(decoded->height)}));
        }
    }
}

TEST(Image, CopiesOfAnImageReadOnDemandDecodeOnce) {
    const auto image = imageWithPNGData(encodePNG(2, 2, PNG_FORMAT_RGBA, twoByTwoRGBA), "icon");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name(), "icon");
    EXPECT_EQ(image->size(), (Size{2, 2}));
    std::vector<Image> copies(4, *image);
    std::vector<std::shared_ptr<const Bitmap>> seen(copies.size());
    std::vector<std::thread> threads;
    // The copies ask for the bitmap at the same time, each thread storing into its own element of
    // a vector that no longer changes size.
    for (std::size_t i = 0; i < copies.size(); ++i) threads.emplace_back([&, i] { seen[i] = copies[i].bitmap(); });
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(seen[0]);
    EXPECT_EQ(seen[0]->rgba, twoByTwoRGBA);
    // Pointers are compared, not pixels: the same object everywhere means the copies share one
    // decoded result, and the image they were copied from shares it too.
    for (const auto& bitmap : seen) EXPECT_EQ(bitmap, seen[0]);
    EXPECT_EQ(image->bitmap(), seen[0]);
}

TEST(Image, FilesAndFolderIcons) {
    test::TempFolder tmp;
    tmp.write("Player.app/icon.png", encodePNG(2, 2, PNG_FORMAT_RGBA, twoByTwoRGBA));
    tmp.write("NoIcon.app/readme", "x");
    EXPECT_EQ(decodePNGFile(tmp.file("Player.app/icon.png"))->rgba, twoByTwoRGBA);
    EXPECT_FALSE(decodePNGFile(tmp.file("missing.png")));
    EXPECT_EQ(imageWithPNGFile(tmp.file("Player.app/icon.png"), "player")->bitmap()->rgba, twoByTwoRGBA);
    EXPECT_FALSE(imageWithPNGFile(tmp.file("missing.png"), "missing"));

    // The picture comes from icon.png inside the folder, while the icon's name is the path of the
    // folder itself.
    const auto icon = iconForFile(tmp.file("Player.app"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->name(), tmp.file("Player.app"));
    EXPECT_EQ(icon->size(), (Size{2, 2}));
    // A folder that exists but has no icon.png gives none, as a missing path does below.
    EXPECT_FALSE(iconForFile(tmp.file("NoIcon.app")));
    EXPECT_FALSE(iconForFile(tmp.file("Player.app/icon.png")));  // a file is not a folder
    EXPECT_FALSE(iconForFile(tmp.file("missing")));
}

TEST(Image, CopiesShareTheBitmap) {
    Image image("icon", decodePNG(encodePNG(2, 2, PNG_FORMAT_RGBA, twoByTwoRGBA)));
    Image small = image;
    small.setSize({16, 16});
    small.setScalesWhenResized(true);
    // The copy's new size does not touch the pixels: both still point to the same bitmap, and the
    // original keeps its own size and flag.
    EXPECT_EQ(small.bitmap(), image.bitmap());
    EXPECT_EQ(image.size(), (Size{2, 2}));
    EXPECT_FALSE(image.scalesWhenResized());
}

}  // namespace
}  // namespace ov::platform
