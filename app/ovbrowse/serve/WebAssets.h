//===- WebAssets.h - the page's files, built into the program ---*- C++ -*-===//
//
// Generated from app/ovbrowse/web/ at build time (EmbedWebAssets.cmake): the server
// reads no folder from disk.
//
// Owns: nothing; the bytes are the program's constants. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <span>
#include <string_view>

namespace ov::app::browse {

struct WebAsset {
    std::string_view name;  // "app.js"
    std::string_view contentType;
    std::string_view bytes;
};

[[nodiscard]] std::span<const WebAsset> webAssets();
/// The asset of that name; none when there is none.
[[nodiscard]] const WebAsset* webAsset(std::string_view name);

}  // namespace ov::app::browse
