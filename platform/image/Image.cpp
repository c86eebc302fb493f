//===- Image.cpp - decoded images and the file icon service ---*- C++ -*-===//
#include "platform/image/Image.h"

#include <png.h>

#include "platform/image/ImageDecoding.h"
#include "platform/system/Files.h"

namespace ov::platform {

Image::Image(std::string name, std::shared_ptr<const Bitmap> bitmap)
    : _name(std::move(name)), _bitmap(std::move(bitmap)) {
    if (_bitmap) _size = Size{static_cast<double>(_bitmap->width), static_cast<double>(_bitmap->height)};
}

std::shared_ptr<const Bitmap> decodePNG(std::string_view bytes) {
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) return nullptr;
    // The simplified interface converts every colour type and bit depth to 8-bit RGBA and
    // reports errors as a result, without longjmp through our frames.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return nullptr;
    image.format = PNG_FORMAT_RGBA;
    // A header that claims more is refused before the pixels are allocated.
    if (!imageFitsLimits(image.width, image.height)) {
        png_image_free(&image);
        return nullptr;
    }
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

std::shared_ptr<const Bitmap> decodePNGFile(const std::string& path) {
    const auto bytes = readWholeFile(path);
    if (!bytes) return nullptr;
    return decodePNG(*bytes);
}

std::shared_ptr<Image> iconForFile(const std::string& path) {
    if (!isDirectory(path)) return nullptr;
    auto bitmap = decodePNGFile(path + "/icon.png");
    if (!bitmap) return nullptr;
    return std::make_shared<Image>(path, std::move(bitmap));
}

}  // namespace ov::platform
