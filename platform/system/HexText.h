//===- HexText.h - bytes as lower-case hexadecimal text ---*- C++ -*-===//
//
// Digests and random tokens are shown and compared as hexadecimal text; one writer for
// them all.
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ov::platform {

/// Two lower-case hexadecimal digits a byte, in order.
[[nodiscard]] inline std::string hexText(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        hex += kHex[b >> 4];
        hex += kHex[b & 0xF];
    }
    return hex;
}

}  // namespace ov::platform
