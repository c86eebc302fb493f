//===- ImageDecoding.h - images from encoded data, and back to PNG ---*- C++ -*-===//
//
// PNG, JPEG and WebP, told apart by their leading bytes (never by a name). The picture's
// dimensions are read first: one wider or taller than kMaximumImageSide, or with more
// than kMaximumImagePixels, is refused before any pixel is allocated, so a forged header
// cannot exhaust memory.
//
// Owns: results pass to the caller. Threads: any (reentrant).
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/image/Image.h"
#include "platform/system/Export.h"

namespace ov::platform {

inline constexpr std::uint32_t kMaximumImageSide = 8192;
inline constexpr std::uint64_t kMaximumImagePixels = 64'000'000;  // 64 megapixels

/// Whether an image of these dimensions may be decoded.
[[nodiscard]] constexpr bool imageFitsLimits(std::uint64_t width, std::uint64_t height) noexcept {
    return width > 0 && height > 0 && width <= kMaximumImageSide && height <= kMaximumImageSide &&
           width * height <= kMaximumImagePixels;
}

enum class ImageFormat { Unknown, PNG, JPEG, WebP };

/// The format the leading bytes announce.
[[nodiscard]] OV_PLATFORM_EXPORT ImageFormat imageFormatOfData(std::string_view bytes) noexcept;

/// Decodes PNG, JPEG or WebP bytes to RGBA; none when the data is none of them, is
/// damaged or too large. With maxSide, a JPEG larger than that is scaled down while it
/// is decoded (to the smallest of the decoder's scales that still covers maxSide); other
/// formats decode at full size.
[[nodiscard]] OV_PLATFORM_EXPORT std::shared_ptr<const Bitmap> decodeImage(
    std::string_view bytes, std::optional<std::uint32_t> maxSide = std::nullopt);

/// A host image from encoded data (named name); none when the data does not decode.
[[nodiscard]] OV_PLATFORM_EXPORT std::shared_ptr<Image> imageWithData(std::string_view bytes, std::string name = {});

/// The bitmap scaled down (area average) to fit maxSide by maxSide, keeping its shape;
/// the same bitmap when it already fits.
[[nodiscard]] OV_PLATFORM_EXPORT std::shared_ptr<const Bitmap> scaledToFit(const std::shared_ptr<const Bitmap>& bitmap,
                                                                           std::uint32_t maxSide);

enum class PNGEncoding {
    Compact,     ///< the usual compression and filters, for files handed on
    FastToRead,  ///< light filtering: larger, but read about three times as fast (a cache)
};

/// The bitmap as a PNG file's bytes; none when it cannot be encoded.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::string> encodePNG(const Bitmap& bitmap,
                                                                      PNGEncoding encoding = PNGEncoding::Compact);

}  // namespace ov::platform
