//===- Image.h - decoded images and the file icon service ---*- C++ -*-===//
//
// An Image is a light object over shared, immutable RGBA pixels: copying one (to give it
// another display size) never copies pixels.
//
// Owns: shares its bitmap. Threads: a bitmap is immutable and shareable; an Image's
// size may be changed only by the thread that made it, before it is shared.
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
    [[nodiscard]] const std::shared_ptr<const Bitmap>& bitmap() const noexcept { return _bitmap; }
    /// Display size in points; the bitmap's size until set.
    [[nodiscard]] Size size() const noexcept { return _size; }
    void setSize(Size size) noexcept { _size = size; }
    [[nodiscard]] bool scalesWhenResized() const noexcept { return _scalesWhenResized; }
    void setScalesWhenResized(bool scales) noexcept { _scalesWhenResized = scales; }

private:
    std::string _name;
    std::shared_ptr<const Bitmap> _bitmap;
    Size _size;
    bool _scalesWhenResized = false;
};

/// Decodes a PNG file; none when it is missing or not a valid PNG.
[[nodiscard]] OV_PLATFORM_EXPORT std::shared_ptr<const Bitmap> decodePNGFile(const std::string& path);
/// Decodes PNG bytes; none when they are not a valid PNG.
[[nodiscard]] OV_PLATFORM_EXPORT std::shared_ptr<const Bitmap> decodePNG(std::string_view bytes);

/// The icon the file manager shows for the file or folder at path: for a folder, its
/// "icon.png" (an application bundle's icon); none when there is none.
[[nodiscard]] OV_PLATFORM_EXPORT std::shared_ptr<Image> iconForFile(const std::string& path);

}  // namespace ov::platform
