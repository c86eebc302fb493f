//===- BinaryLists.h - binary property lists made byte by byte for the reader tests ---*- C++ -*-===//
//
// Owns: returns plain strings. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ov::plist::testing {

inline std::string bigEndian(std::uint64_t v, unsigned bytes) {
    std::string out;
    for (unsigned i = bytes; i-- > 0;) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

/// "bplist00", the objects in order (object i is objects[i]), a table of 4-byte offsets
/// and the trailer, with references of refSize bytes and `top` the root object.
inline std::string binaryList(const std::vector<std::string>& objects, unsigned refSize, std::uint64_t top = 0) {
    std::string f = "bplist00";
    std::vector<std::size_t> offsets;
    for (const std::string& o : objects) {
        offsets.push_back(f.size());
        f += o;
    }
    const std::size_t table = f.size();
    for (std::size_t o : offsets) f += bigEndian(o, 4);
    f += std::string(6, '\0');
    f += '\x04';
    f += static_cast<char>(refSize);
    f += bigEndian(objects.size(), 8) + bigEndian(top, 8) + bigEndian(table, 8);
    return f;
}

/// One array of `refs` references to one ASCII string of `length` bytes.
inline std::string sharedStringList(std::size_t refs, std::size_t length) {
    return binaryList({"\xAF\x12" + bigEndian(refs, 4) + std::string(refs, '\x01'),
                       "\x5F\x12" + bigEndian(length, 4) + std::string(length, 'x')},
                      1);
}

/// `levels` arrays, each holding the next one `fan` times, the last holding true.
inline std::string fanList(unsigned levels, unsigned fan) {
    std::vector<std::string> objects;
    for (unsigned i = 0; i < levels; ++i) {
        std::string o = "\xAF\x11" + bigEndian(fan, 2);
        o += std::string(fan, static_cast<char>(i + 1));
        objects.push_back(o);
    }
    objects.push_back("\x09");
    return binaryList(objects, 1);
}

/// Arrays nested `depth` deep around one string.
inline std::string deepList(unsigned depth) {
    std::vector<std::string> objects;
    for (unsigned i = 0; i < depth; ++i) objects.push_back("\xA1" + bigEndian(i + 1, 2));
    objects.push_back(
        "\x54"
        "deep");
    return binaryList(objects, 2);
}

}  // namespace ov::plist::testing
