//===- Thumbnails.cpp - the desktop's thumbnail of a file ---*- C++ -*-===//
#include "platform/Thumbnails.h"

namespace ov::platform {

std::shared_ptr<const Bitmap> thumbnailForFile(const std::string&, std::uint32_t) { return nullptr; }

}  // namespace ov::platform
