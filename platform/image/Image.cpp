//===- Image.cpp - decoded images and the file icon service ---*- C++ -*-===//
#include "platform/image/Image.h"

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <mutex>

#include "platform/image/ImageDecoding.h"
#include "platform/system/Files.h"

namespace ov::platform {

struct Image::Encoded {
    std::string png;
    std::once_flag decoded;
    std::shared_ptr<const Bitmap> bitmap;
};

namespace {

std::uint32_t read32(std::string_view bytes, std::size_t at) {
    return (std::uint32_t{static_cast<std::uint8_t>(bytes[at])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(bytes[at + 2])} << 8) |
           std::uint32_t{static_cast<std::uint8_t>(bytes[at + 3])};
}

// What decodePNG refuses short of inflating the pixels. The decoder reads every chunk up
// to and including the run of IDAT chunks, and nothing after it (not even IEND): each must
// be whole, a critical one known and matching its check sum (a damaged ancillary one is
// dropped), and the pixels come before IEND.
bool chunksIntact(std::string_view png) {
    constexpr std::size_t kOverhead = 12;  // length, type, check sum
    bool inPixels = false;
    for (std::size_t at = 8;;) {
        const bool headerWhole = png.size() - at >= 8;
        if (inPixels && (!headerWhole || png.substr(at + 4, 4) != "IDAT")) return true;
        if (png.size() - at < kOverhead) return false;
        const std::uint32_t length = read32(png, at);
        if (length > 0x7FFFFFFFu || length > png.size() - at - kOverhead) return false;
        const std::string_view type = png.substr(at + 4, 4);
        if ((static_cast<unsigned char>(type[0]) & 0x20) == 0) {
            if (type != "IHDR" && type != "PLTE" && type != "IDAT") return false;
            const auto sum = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
            if (sum != read32(png, at + 8 + length)) return false;
        }
        inPixels = type == "IDAT";
        at += kOverhead + length;
    }
}

// The header of PNG bytes, read into image (to be freed by the caller); false, with
// nothing held, when they are no PNG or claim more pixels than are allowed, which is
// refused before the pixels are allocated. The simplified interface converts every
// colour type and bit depth to 8-bit RGBA and reports errors as a result, without
// longjmp through our frames.
bool readPNGHeader(std::string_view bytes, png_image& image) {
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) return false;
    image = png_image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    if (imageFitsLimits(image.width, image.height)) return true;
    png_image_free(&image);
    return false;
}

}  // namespace

Image::Image(std::string name, std::shared_ptr<const Bitmap> bitmap)
    : _name(std::move(name)), _bitmap(std::move(bitmap)) {
    if (_bitmap) _size = Size{static_cast<double>(_bitmap->width), static_cast<double>(_bitmap->height)};
}

Image::Image(std::string name, Size size, std::shared_ptr<Encoded> encoded)
    : _name(std::move(name)), _encoded(std::move(encoded)), _size(size) {}

const std::shared_ptr<const Bitmap>& Image::bitmap() const {
    if (!_encoded) return _bitmap;
    Encoded& encoded = *_encoded;
    std::call_once(encoded.decoded, [&encoded] {
        encoded.bitmap = decodePNG(encoded.png);
        std::string().swap(encoded.png);
    });
    return encoded.bitmap;
}

std::shared_ptr<const Bitmap> decodePNG(std::string_view bytes) {
    png_image image;
    if (!readPNGHeader(bytes, image)) return nullptr;
    image.format = PNG_FORMAT_RGBA;
    auto bitmap = std::make_shared<Bitmap>();
    bitmap->width = image.width;
    bitmap->height = image.height;
    bitmap->rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bitmap->rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    png_image_free(&image);
    return bitmap;
}

std::shared_ptr<Image> imageWithPNGData(std::string bytes, std::string name) {
    png_image image;
    if (!readPNGHeader(bytes, image)) return nullptr;
    const Size size{static_cast<double>(image.width), static_cast<double>(image.height)};
    png_image_free(&image);
    if (!chunksIntact(bytes)) return nullptr;
    auto encoded = std::make_shared<Image::Encoded>();
    encoded->png = std::move(bytes);
    return std::shared_ptr<Image>(new Image(std::move(name), size, std::move(encoded)));
}

std::shared_ptr<Image> imageWithPNGFile(const std::string& path, std::string name) {
    auto bytes = readWholeFile(path);
    if (!bytes) return nullptr;
    return imageWithPNGData(std::move(*bytes), std::move(name));
}

std::shared_ptr<const Bitmap> decodePNGFile(const std::string& path) {
    const auto bytes = readWholeFile(path);
    if (!bytes) return nullptr;
    return decodePNG(*bytes);
}

std::shared_ptr<Image> iconForFile(const std::string& path) {
    if (!isDirectory(path)) return nullptr;
    return imageWithPNGFile(path + "/icon.png", path);
}

}  // namespace ov::platform
