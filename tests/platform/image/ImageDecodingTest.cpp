//===- ImageDecodingTest.cpp - PNG, JPEG and WebP from their bytes; limits; scaling ---*- C++ -*-===//
#include "platform/image/ImageDecoding.h"

#include <turbojpeg.h>
#include <webp/encode.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>

namespace ov::platform {
namespace {

// Checks how PNG, JPEG and WebP bytes become RGBA bitmaps, which inputs are refused, and how
// pictures are scaled and encoded again. The inputs are made in memory: solid fills an opaque
// bitmap of four bytes a pixel, and jpeg, webp and png turn it into a file's bytes. Sizes too
// large to build are claimed by forgedPNG in a header instead. The tests compare dimensions and
// single colour bytes, with a tolerance where JPEG may shift them.
Bitmap solid(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.rgba.resize(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < bitmap.rgba.size(); i += 4) {
        bitmap.rgba[i] = r;
        bitmap.rgba[i + 1] = g;
        bitmap.rgba[i + 2] = b;
        bitmap.rgba[i + 3] = 255;
    }
    return bitmap;
}

// A null buffer makes the library allocate the output, which is copied and then released with
// tjFree. Quality 95 without chroma subsampling keeps the loss within the tests' tolerance. The
// pitch of 0 means rows without padding.
std::string jpeg(const Bitmap& bitmap) {
    tjhandle encoder = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(encoder, bitmap.rgba.data(), static_cast<int>(bitmap.width), 0,
                          static_cast<int>(bitmap.height), TJPF_RGBA, &out, &size, TJSAMP_444, 95, 0),
              0);
    std::string bytes(reinterpret_cast<char*>(out), size);
    tjFree(out);
    tjDestroy(encoder);
    return bytes;
}

// Lossless encoding keeps the colours exact. The stride is given in bytes, four a pixel, and the
// library's buffer must go back through WebPFree once it is copied.
std::string webp(const Bitmap& bitmap) {
    std::uint8_t* out = nullptr;
    const std::size_t size =
        WebPEncodeLosslessRGBA(bitmap.rgba.data(), static_cast<int>(bitmap.width), static_cast<int>(bitmap.height),
                               static_cast<int>(bitmap.width * 4), &out);
    std::string bytes(reinterpret_cast<char*>(out), size);
    WebPFree(out);
    return bytes;
}

// If encoding fails, value() throws and the calling test fails there, instead of going on with
// empty bytes.
std::string png(const Bitmap& bitmap) { return encodePNG(bitmap).value(); }

// A PNG whose header claims width by height, its checksum made good: only the claim is
// there, no pixels.
std::string forgedPNG(std::uint32_t width, std::uint32_t height) {
    std::string bytes = png(solid(1, 1, 0, 0, 0));
    // PNG stores numbers with the high byte first: 8192, which is 0x2000, is written as 00 00 20
    // 00.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    // The signature takes 8 bytes and the first chunk's length and type 4 each, so the width
    // starts at 16 and the height at 20.
    put32(16, width);
    put32(20, height);
    // The checksum covers the type and the 13 header bytes, 17 from offset 12, and is stored right
    // after them at 29. With the old one, the file could be refused for its checksum and not for
    // its size.
    put32(29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17)));
    return bytes;
}

TEST(ImageDecoding, TellsTheFormatByItsBytesAndDecodesIt) {
    const Bitmap red = solid(5, 3, 250, 10, 10);
    struct Case {
        const char* name;
        std::string bytes;
        ImageFormat format;
    };
    const Case cases[] = {{"PNG", png(red), ImageFormat::PNG},
                          {"JPEG", jpeg(red), ImageFormat::JPEG},
                          {"WebP", webp(red), ImageFormat::WebP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imageFormatOfData(c.bytes), c.format);
        const auto bitmap = decodeImage(c.bytes);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width, 5u);
        EXPECT_EQ(bitmap->height, 3u);
        ASSERT_EQ(bitmap->rgba.size(), 5u * 3 * 4);
        // Only JPEG needs the tolerance of 6; the other two are encoded without loss.
        EXPECT_NEAR(bitmap->rgba[0], 250, 6);
        EXPECT_NEAR(bitmap->rgba[1], 10, 6);
        EXPECT_EQ(bitmap->rgba[3], 255);
        const auto image = imageWithData(c.bytes, "cover");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), (Size{5, 3}));
    }
}

TEST(ImageDecoding, RefusesDamagedUnknownAndOversizedPictures) {
    const std::string good = jpeg(solid(16, 16, 0, 0, 255));
    struct Case {
        const char* name;
        std::string bytes;
    };
    // 8192 by 7813 is 64,004,096 pixels, just over 64 million with both sides within 8192, so only
    // the area limit can refuse it. The RIFF row gives its length because the text contains zero
    // bytes.
    const Case cases[] = {
        {"empty", ""},
        {"text", "just some text"},
        {"GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00;"},
        {"a JPEG's first bytes", good.substr(0, 3)},
        {"a JPEG cut in its header", good.substr(0, 40)},
        {"a RIFF that is not WebP", std::string("RIFF\x04\x00\x00\x00WAVE", 12)},
        {"a WebP cut short", webp(solid(4, 4, 1, 2, 3)).substr(0, 20)},
        {"PNG wider than 8192", png(solid(8193, 1, 0, 0, 0))},
        {"JPEG wider than 8192", jpeg(solid(8193, 8, 0, 0, 0))},
        {"WebP taller than 8192", webp(solid(1, 8193, 0, 0, 0))},
        {"PNG claiming over 64 megapixels", forgedPNG(8192, 7813)},
        {"PNG claiming 100000 by 100000", forgedPNG(100000, 100000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decodeImage(c.bytes));
        EXPECT_FALSE(imageWithData(c.bytes));
    }
    EXPECT_TRUE(decodeImage(png(solid(8192, 1, 0, 0, 0)))) << "the limit itself is allowed";
}

TEST(ImageDecoding, ScalesLargeJPEGsDownWhileDecoding) {
    const std::string bytes = jpeg(solid(64, 32, 9, 9, 9));
    // For a side of 20, two eighths of 64 is 16 and too small, so three eighths give 24 by 12. A
    // side of 1 stops at one eighth, 8 by 4, and 100 does not enlarge the picture.
    struct Case {
        std::optional<std::uint32_t> maxSide;
        std::uint32_t width, height;
    };
    // The decoder's scales are eighths: the smallest that still covers maxSide.
    const Case cases[] = {{std::nullopt, 64, 32}, {64, 64, 32}, {100, 64, 32}, {16, 16, 8}, {20, 24, 12}, {1, 8, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxSide.value_or(0));
        const auto bitmap = decodeImage(bytes, c.maxSide);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width, c.width);
        EXPECT_EQ(bitmap->height, c.height);
    }
}

TEST(ImageDecoding, ScalesToFitAndEncodesPNG) {
    Bitmap halves = solid(4, 2, 0, 0, 0);
    for (std::size_t y = 0; y < 2; ++y)
        for (std::size_t x = 2; x < 4; ++x) halves.rgba[(y * 4 + x) * 4] = 200;  // right half red
    const auto shared = std::make_shared<const Bitmap>(halves);
    // The pointers are compared: a picture that fits comes back as the same object, not as a copy.
    EXPECT_EQ(scaledToFit(shared, 4), shared) << "already fits";
    const auto scaled = scaledToFit(shared, 2);
    ASSERT_EQ(scaled->width, 2u);
    ASSERT_EQ(scaled->height, 1u);
    // Each output pixel covers a two by two block of one colour, so averaging leaves 0 and 200
    // exact. Index 4 is the second pixel's red.
    EXPECT_EQ(scaled->rgba[0], 0);
    EXPECT_EQ(scaled->rgba[4], 200);

    const auto encoded = encodePNG(*scaled);
    ASSERT_TRUE(encoded);
    const auto decoded = decodeImage(*encoded);
    ASSERT_TRUE(decoded);
    // PNG loses nothing, so the bytes must match exactly, alpha included.
    EXPECT_EQ(decoded->rgba, scaled->rgba);
    // A bitmap without pixels cannot be encoded and gives an empty result.
    EXPECT_FALSE(encodePNG(Bitmap{}));
}

}  // namespace
}  // namespace ov::platform
