//===- ImageDecoding.cpp - images from encoded data, and back to PNG ---*- C++ -*-===//
#include "platform/image/ImageDecoding.h"

#include <png.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstring>

#include "platform/system/SystemLibrary.h"

namespace ov::platform {

namespace {

// The decoders, loaded with the first picture of their format.
#define OV_TURBOJPEG(X)    \
    X(tjInitDecompress)    \
    X(tjDestroy)           \
    X(tjDecompressHeader3) \
    X(tjGetScalingFactors) \
    X(tjDecompress2)       \
    X(tjGetErrorCode)
// One list of names both declares the members here and binds them in decodeJPEG, so a function
// added to the list gets its pointer and its lookup together. Calls go through this table, not to
// the library's functions directly.
struct TurboJpeg {
    OV_TURBOJPEG(OV_SYSTEM_FUNCTION)
};
#define OV_WEBP(X) X(WebPGetInfo) X(WebPDecodeRGBAInto)
struct WebP {
    OV_WEBP(OV_SYSTEM_FUNCTION)
};

// Reads the header, checks the dimensions, picks a decoding scale and only then allocates and
// decompresses. Without the library the result is none, just as for damaged data.
std::shared_ptr<const Bitmap> decodeJPEG(std::string_view bytes, std::optional<std::uint32_t> maxSide) {
    const Expected<TurboJpeg>& tj =
        systemFunctions<TurboJpeg>("libturbojpeg.so.0", [](void* library, TurboJpeg& table, std::string& missing) {
            // The list's expansions continue the expression that begins with true, so the first
            // name needs no special form.
            return true OV_TURBOJPEG(OV_BIND_SYSTEM_FUNCTION);
        });
    if (!tj) return nullptr;
    tjhandle decoder = tj->tjInitDecompress();
    if (!decoder) return nullptr;
    // Destroys the decoder on each way out below, including an exception from allocating the
    // pixels. It holds the loaded function's pointer because the type alone, not the symbol, comes
    // from the header.
    struct Release {
        decltype(&::tjDestroy) destroy;
        tjhandle handle;
        ~Release() { destroy(handle); }
    } release{tj->tjDestroy, decoder};
    auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tj->tjDecompressHeader3(decoder, data, size, &width, &height, &subsampling, &colorspace) != 0) return nullptr;
    // The signs are checked before the casts, since a negative int would turn into a huge unsigned
    // value.
    if (width <= 0 || height <= 0 ||
        !imageFitsLimits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return nullptr;

    // The decoder's scales (1/8 to 2) make a large picture small for a fraction of the work.
    int scaledWidth = width, scaledHeight = height;
    // A maxSide that is absent or 0, or that the picture already fits, leaves the full size in
    // place.
    if (maxSide && *maxSide > 0 && static_cast<std::uint32_t>(std::max(width, height)) > *maxSide) {
        int count = 0;
        const tjscalingfactor* factors = tj->tjGetScalingFactors(&count);
        const int longest = std::max(width, height);
        // Keeps the smallest reduction whose longest side is still at least maxSide, whatever
        // order the factors come in. For 4000 by 3000 and maxSide 1000, 1/8 gives 500 and is
        // skipped, while 1/4 gives 1000 by 750 and beats 3/8 and larger. A null factor list leaves
        // the full size.
        for (int i = 0; factors && i < count; ++i) {
            const tjscalingfactor f = factors[i];
            if (f.num >= f.denom) continue;
            if (static_cast<std::uint32_t>(TJSCALED(longest, f)) < *maxSide) continue;
            const int w = TJSCALED(width, f), h = TJSCALED(height, f);
            // Both sides are replaced together, so they come from the same factor. TJSCALED rounds
            // up as the decoder does, which makes these exactly the dimensions it can produce.
            if (w < scaledWidth) {
                scaledWidth = w;
                scaledHeight = h;
            }
        }
    }
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->width = static_cast<std::uint32_t>(scaledWidth);
    bitmap->height = static_cast<std::uint32_t>(scaledHeight);
    bitmap->rgba.resize(std::size_t{bitmap->width} * bitmap->height * 4);
    // The pitch of 0 means tightly packed rows, which matches the buffer of width * height * 4
    // bytes. JPEG has no alpha, and with TJPF_RGBA the decoder fills it with 255.
    if (tj->tjDecompress2(decoder, data, size, bitmap->rgba.data(), scaledWidth, 0, scaledHeight, TJPF_RGBA,
                          TJFLAG_ACCURATEDCT) != 0) {
        // A warning (a truncated scan, say) still leaves a usable picture; an error does not.
        if (tj->tjGetErrorCode(decoder) != TJERR_WARNING) return nullptr;
    }
    return bitmap;
}

// There is no scaling here, so the result has the picture's own dimensions. They are read and
// checked first because the buffer is ours and must be sized before decoding.
std::shared_ptr<const Bitmap> decodeWebP(std::string_view bytes) {
    const Expected<WebP>& webp = systemFunctions<WebP>(
        "libwebp.so.7",
        [](void* library, WebP& table, std::string& missing) { return true OV_WEBP(OV_BIND_SYSTEM_FUNCTION); });
    if (!webp) return nullptr;
    auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    int width = 0, height = 0;
    if (!webp->WebPGetInfo(data, bytes.size(), &width, &height)) return nullptr;
    if (width <= 0 || height <= 0 ||
        !imageFitsLimits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
        return nullptr;
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->width = static_cast<std::uint32_t>(width);
    bitmap->height = static_cast<std::uint32_t>(height);
    bitmap->rgba.resize(std::size_t{bitmap->width} * bitmap->height * 4);
    // The decoder writes into the bitmap's own buffer, so there is nothing of the library's to
    // free. The stride cannot overflow an int: the width is at most 8192, so it is at most 32768
    // bytes.
    if (!webp->WebPDecodeRGBAInto(data, bytes.size(), bitmap->rgba.data(), bitmap->rgba.size(), width * 4))
        return nullptr;
    return bitmap;
}

}  // namespace

// Each length test comes before its comparison, so short or empty data is Unknown. For WebP, bytes
// 4 to 7 are skipped because they hold the RIFF size, which differs from file to file.
ImageFormat imageFormatOfData(std::string_view bytes) noexcept {
    if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return ImageFormat::PNG;
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xff\xd8\xff") return ImageFormat::JPEG;
    if (bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP") return ImageFormat::WebP;
    return ImageFormat::Unknown;
}

// Only JPEG makes use of maxSide, and even then the result may be larger than it. A caller that
// needs the exact bound passes the result to scaledToFit.
std::shared_ptr<const Bitmap> decodeImage(std::string_view bytes, std::optional<std::uint32_t> maxSide) {
    switch (imageFormatOfData(bytes)) {
    case ImageFormat::PNG: return decodePNG(bytes);
    case ImageFormat::JPEG: return decodeJPEG(bytes, maxSide);
    case ImageFormat::WebP: return decodeWebP(bytes);
    case ImageFormat::Unknown: break;
    }
    return nullptr;
}

// Pixels are decoded at once, unlike imageWithPNGData, which keeps the bytes until bitmap() is
// called.
std::shared_ptr<Image> imageWithData(std::string_view bytes, std::string name) {
    std::shared_ptr<const Bitmap> bitmap = decodeImage(bytes);
    if (!bitmap) return nullptr;
    return std::make_shared<Image>(std::move(name), std::move(bitmap));
}

// A null bitmap comes back as null, and a maxSide of 0 means no limit. In those cases, and when
// the bitmap fits, the caller shares the original pixels.
std::shared_ptr<const Bitmap> scaledToFit(const std::shared_ptr<const Bitmap>& bitmap, std::uint32_t maxSide) {
    if (!bitmap || maxSide == 0 || (bitmap->width <= maxSide && bitmap->height <= maxSide)) return bitmap;
    const std::uint32_t longest = std::max(bitmap->width, bitmap->height);
    auto scaled = std::make_shared<Bitmap>();
    // The product is taken in 64 bits before dividing, and the quotient rounds down: 1000 by 600
    // with maxSide 256 becomes 256 by 153. The minimum of 1 keeps a very thin picture from
    // vanishing: 5000 by 3 would otherwise get a height of 0.
    scaled->width =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t{bitmap->width} * maxSide / longest));
    scaled->height =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::uint64_t{bitmap->height} * maxSide / longest));
    scaled->rgba.resize(std::size_t{scaled->width} * scaled->height * 4);
    // Each target pixel averages the source pixels whose centres fall in its area, so a
    // thumbnail keeps the picture's detail instead of every n-th pixel's.
    for (std::uint32_t y = 0; y < scaled->height; ++y) {
        // A row's end is computed as the next row's start, so the ranges neither overlap nor leave
        // gaps. Shrinking 10 rows to 4 gives 0-1, 2-4, 5-6 and 7-9. The lower bound of y0 + 1
        // keeps a range from being empty, which would make n zero below.
        const std::uint32_t y0 = static_cast<std::uint32_t>(std::uint64_t{y} * bitmap->height / scaled->height);
        const std::uint32_t y1 =
            std::max(y0 + 1, static_cast<std::uint32_t>(std::uint64_t{y + 1} * bitmap->height / scaled->height));
        for (std::uint32_t x = 0; x < scaled->width; ++x) {
            const std::uint32_t x0 = static_cast<std::uint32_t>(std::uint64_t{x} * bitmap->width / scaled->width);
            const std::uint32_t x1 =
                std::max(x0 + 1, static_cast<std::uint32_t>(std::uint64_t{x + 1} * bitmap->width / scaled->width));
            // The sums need 64 bits: 64 million pixels of value 255 add up to about 16 billion,
            // beyond 32 bits.
            std::uint64_t sum[4] = {};
            for (std::uint32_t sy = y0; sy < y1; ++sy)
                for (std::uint32_t sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c) sum[c] += bitmap->rgba[(std::size_t{sy} * bitmap->width + sx) * 4 + c];
            const std::uint64_t n = std::uint64_t{y1 - y0} * (x1 - x0);
            for (int c = 0; c < 4; ++c)
                scaled->rgba[(std::size_t{y} * scaled->width + x) * 4 + c] = static_cast<std::uint8_t>(sum[c] / n);
        }
    }
    return scaled;
}

// The buffer's size must match the dimensions exactly, because libpng is given only a pointer and
// would read past the end of a shorter one.
std::optional<std::string> encodePNG(const Bitmap& bitmap, PNGEncoding encoding) {
    if (bitmap.width == 0 || bitmap.height == 0 || bitmap.rgba.size() != std::size_t{bitmap.width} * bitmap.height * 4)
        return std::nullopt;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = bitmap.width;
    image.height = bitmap.height;
    image.format = PNG_FORMAT_RGBA;
    if (encoding == PNGEncoding::FastToRead) image.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = 0;
    // With no output buffer, this call only computes the size needed. The second call then writes
    // into a string of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bitmap.rgba.data(), 0, nullptr)) return std::nullopt;
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, bitmap.rgba.data(), 0, nullptr)) return std::nullopt;
    // The second call sets size to the number of bytes written, so the string ends where the PNG
    // does.
    out.resize(size);
    return out;
}

}  // namespace ov::platform
