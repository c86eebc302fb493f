//===- PNGText.cpp - the text entries of a PNG file ---*- C++ -*-===//
#include "platform/image/PNGText.h"

#include <zlib.h>

#include <cstdint>

namespace ov::platform {

namespace {

// Walks and extends the chunk list of a PNG held in memory, without decoding pixels. Both public
// functions check the signature first and rely on a big-endian 32-bit length opening each chunk.
// Reading steps from chunk to chunk by that length and succeeds only on reaching IEND; writing
// copies the input around new chunks placed after IHDR.
constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::size_t kChunkOverhead = 12;  // length, type, checksum

std::uint32_t read32(std::string_view bytes, std::size_t at) {
    // Going through uint8_t keeps bytes of 0x80 and up from sign-extending where char is signed.
    return (std::uint32_t{static_cast<std::uint8_t>(bytes[at])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(bytes[at + 1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(bytes[at + 2])} << 8) |
           std::uint32_t{static_cast<std::uint8_t>(bytes[at + 3])};
}

void append32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

}  // namespace

std::optional<PNGTextEntries> pngTextEntries(std::string_view png) {
    if (!png.starts_with(kSignature)) return std::nullopt;
    PNGTextEntries entries;
    std::size_t at = kSignature.size();
    while (at + kChunkOverhead <= png.size()) {
        const std::uint32_t length = read32(png, at);
        // The loop condition guarantees at + 12 <= size, so this subtraction cannot wrap.
        if (length > png.size() - at - kChunkOverhead) return std::nullopt;
        const std::string_view type = png.substr(at + 4, 4);
        const std::string_view data = png.substr(at + 8, length);
        if (type == "IEND") return entries;
        // Text may only follow the header; the pixels' chunks are skipped unread.
        if (type == "tEXt" || type == "iTXt") {
            const std::size_t nul = data.find('\0');
            // A chunk without a separator or with an empty keyword is passed over, and the walk
            // goes on.
            if (nul != std::string_view::npos && nul > 0) {
                std::string keyword(data.substr(0, nul));
                std::string_view rest = data.substr(nul + 1);
                if (type == "iTXt") {
                    // Compression flag and method, language tag, translated keyword.
                    if (rest.size() < 2 || rest[0] != 0) rest = {};
                    else {
                        rest.remove_prefix(2);
                        // Each pass drops one NUL-terminated field: "en\0Titel\0Hi" becomes
                        // "Titel\0Hi", then "Hi". A missing NUL leaves the text empty.
                        for (int skip = 0; skip < 2 && !rest.empty(); ++skip) {
                            const std::size_t end = rest.find('\0');
                            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
                        }
                    }
                }
                entries.emplace_back(std::move(keyword), std::string(rest));
            }
        }
        at += kChunkOverhead + length;
    }
    return std::nullopt;  // no IEND: cut short
}

std::optional<std::string> pngWithTextEntries(std::string_view png, const PNGTextEntries& entries) {
    if (!png.starts_with(kSignature) || png.size() < kSignature.size() + kChunkOverhead) return std::nullopt;
    // The size check above makes this length readable. A 13-byte header gives 8 + 12 + 13 = 33,
    // where the new chunks go.
    const std::size_t headerEnd = kSignature.size() + kChunkOverhead + read32(png, kSignature.size());
    if (png.substr(kSignature.size() + 4, 4) != "IHDR" || headerEnd > png.size()) return std::nullopt;
    std::string out(png.substr(0, headerEnd));
    for (const auto& [keyword, text] : entries) {
        if (keyword.empty() || keyword.size() > 79 || keyword.find('\0') != std::string::npos) return std::nullopt;
        // The type leads the buffer because the checksum covers type and data, while the length
        // counts data alone: "Title" with "Hi" makes 12 bytes, length 8.
        std::string chunk = "tEXt" + keyword + '\0' + text;
        append32(out, static_cast<std::uint32_t>(chunk.size() - 4));
        out += chunk;
        append32(out, static_cast<std::uint32_t>(
                          crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()))));
    }
    out.append(png.substr(headerEnd));
    return out;
}

}  // namespace ov::platform
