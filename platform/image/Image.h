//===- Image.h - decoded images and the file icon service ---*- C++ -*-===//
//
// An Image is a light object over shared, immutable RGBA pixels: copying one (to give it
// another display size) never copies pixels. An image of a PNG file keeps the file's
// bytes and decodes them when its pixels are first asked for: most named images (group
// icons) are only ever shown by name, and a one-shot tool never needs their pixels.
//
// Owns: shares its bitmap (or the encoded bytes it comes from). Threads: a bitmap is
// immutable and shareable, and the first bitmap() of copies on several threads decodes
// once; an Image's size may be changed only by the thread that made it, before it is
// shared.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::platform {

struct OV_PLATFORM_EXPORT Bitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
};

struct OV_PLATFORM_EXPORT Size {
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const Size&, const Size&) = default;
};

class OV_PLATFORM_EXPORT Image {
public:
    Image(std::string name, std::shared_ptr<const Bitmap> bitmap);

    /// The name under which the image was fetched (a resource name, or a file path).
    [[nodiscard]] const std::string& name() const noexcept { return _name; }
    /// The pixels; for an image of a PNG file, decoded by the first call (none in the one
    /// case the file's checks cannot see: intact chunks whose compressed pixels are not).
    [[nodiscard]] const std::shared_ptr<const Bitmap>& bitmap() const;
    /// Display size in points; the bitmap's size until set.
    [[nodiscard]] Size size() const noexcept { return _size; }
    void setSize(Size size) noexcept { _size = size; }
    [[nodiscard]] bool scalesWhenResized() const noexcept { return _scalesWhenResized; }
    void setScalesWhenResized(bool scales) noexcept { _scalesWhenResized = scales; }

private:
    struct Encoded;
    Image(std::string name, Size size, std::shared_ptr<Encoded> encoded);
    friend std::shared_ptr<Image> imageWithPNGData(std::string bytes, std::string name);

    std::string _name;
    std::shared_ptr<const Bitmap> _bitmap;
    std::shared_ptr<Encoded> _encoded;
    Size _size;
    bool _scalesWhenResized = false;
};

/// Decodes a PNG file; none when it is missing or not a valid PNG.
[[nodiscard]] OV_PLATFORM_EXPORT std::shared_ptr<const Bitmap> decodePNGFile(const std::string& path);
/// Decodes PNG bytes; none when they are not a valid PNG.
[[nodiscard]] OV_PLATFORM_EXPORT std::shared_ptr<const Bitmap> decodePNG(std::string_view bytes);

/// An image (named name) of PNG bytes, its size read from the header and its pixels
/// decoded on first use; none, as decodePNG, when they are not a PNG, are cut short, have
/// a damaged header or critical chunk (its check sum), or are too large.
[[nodiscard]] OV_PLATFORM_EXPORT std::shared_ptr<Image> imageWithPNGData(std::string bytes, std::string name);
/// imageWithPNGData of the file at path; none when it cannot be read.
[[nodiscard]] OV_PLATFORM_EXPORT std::shared_ptr<Image> imageWithPNGFile(const std::string& path, std::string name);

/// The icon the file manager shows for the file or folder at path: for a folder, its
/// "icon.png" (an application bundle's icon); none when there is none.
[[nodiscard]] OV_PLATFORM_EXPORT std::shared_ptr<Image> iconForFile(const std::string& path);

}  // namespace ov::platform
