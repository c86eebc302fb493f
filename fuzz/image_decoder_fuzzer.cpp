//===- image_decoder_fuzzer.cpp - libFuzzer target: decoding pictures from their bytes ---*- C++ -*-===//
//
// Any input must decode or be refused without a fault; a decoded picture is within the
// limits, whole, and survives scaling and a round trip through PNG.
//===----------------------------------------------------------------------------===//
#include "platform/image/ImageDecoding.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(const std::shared_ptr<const ov::platform::Bitmap>& bitmap) {
    if (!bitmap) return;
    if (bitmap->width == 0 || bitmap->height == 0 || bitmap->width > ov::platform::kMaximumImageSide ||
        bitmap->height > ov::platform::kMaximumImageSide ||
        bitmap->rgba.size() != std::size_t{bitmap->width} * bitmap->height * 4)
        std::abort();
    const auto small = ov::platform::scaledToFit(bitmap, 7);
    if (!small || small->width > 7 || small->height > 7) std::abort();
    const auto png = ov::platform::encodePNG(*small);
    if (!png) std::abort();
    const auto again = ov::platform::decodeImage(*png);
    if (!again || again->rgba != small->rgba) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    check(ov::platform::decodeImage(in));
    check(ov::platform::decodeImage(in, 16));
    return 0;
}
