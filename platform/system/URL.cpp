//===- URL.cpp - absolute URIs and file URLs ---*- C++ -*-===//
#include "platform/system/URL.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace ov::platform {

namespace {

enum : std::uint8_t { SchemeStart = 1, SchemeRest = 2, Allowed = 4, Hex = 8 };

// One table of byte classes: RFC 3986's ALPHA, scheme characters, the characters allowed
// after the scheme (unreserved, gen-delims, sub-delims; "%" is checked on its own), hex.
constexpr std::array<std::uint8_t, 256> makeClasses() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = t[c + 32] = SchemeStart | SchemeRest | Allowed;
    for (int c = '0'; c <= '9'; ++c) t[c] = SchemeRest | Allowed | Hex;
    for (int c = 'A'; c <= 'F'; ++c) t[c] |= Hex, t[c + 32] |= Hex;
    for (char c : {'+', '-', '.'}) t[static_cast<unsigned char>(c)] |= SchemeRest;
    for (char c : std::string_view("-._~:/?#[]@!$&'()*+,;=")) t[static_cast<unsigned char>(c)] |= Allowed;
    return t;
}
constexpr auto classes = makeClasses();

bool is(char c, std::uint8_t cls) { return (classes[static_cast<unsigned char>(c)] & cls) != 0; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Whether text[from...] holds only allowed characters and "%" with two hex digits; from
// is where one of those begins.
bool restIsAllowed(std::string_view text, std::size_t from) noexcept {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '%') {
            if (i + 2 >= text.size() || !is(text[i + 1], Hex) || !is(text[i + 2], Hex)) return false;
            i += 2;
        } else if (!is(text[i], Allowed)) {
            return false;
        }
    }
    return true;
}

// The length of the bytes a and b begin with, compared eight at a time.
std::size_t commonPrefixLength(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) break;
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

std::optional<std::size_t> URL::schemeLengthOf(std::string_view text) noexcept {
    if (text.empty() || !is(text[0], SchemeStart)) return std::nullopt;
    std::size_t i = 1;
    while (i < text.size() && is(text[i], SchemeRest)) ++i;
    if (i == text.size() || text[i] != ':') return std::nullopt;
    if (!restIsAllowed(text, i + 1)) return std::nullopt;
    return i;
}

std::optional<std::size_t> URL::schemeLengthOf(std::string_view text, std::string_view accepted,
                                               std::size_t acceptedSchemeLength) noexcept {
    std::size_t from = commonPrefixLength(text, accepted);
    // A "%" among the last two shared bytes has its digits checked again; no "%" of an
    // accepted text stands where a digit does, so from is where a character begins.
    if (from >= 1 && text[from - 1] == '%') from -= 1;
    else if (from >= 2 && text[from - 2] == '%') from -= 2;
    // The scheme and its ":" shared: the same scheme, and the shared characters allowed.
    if (from <= acceptedSchemeLength) return schemeLengthOf(text);
    if (!restIsAllowed(text, from)) return std::nullopt;
    return acceptedSchemeLength;
}

std::optional<URL> URL::parse(std::string_view text) {
    const auto schemeLength = schemeLengthOf(text);
    if (!schemeLength) return std::nullopt;
    return URL(std::string(text), *schemeLength);
}

std::string percentEncoded(std::string_view text, std::string_view kept) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (is(c, SchemeStart) || (c >= '0' && c <= '9') || kept.find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

URL URL::fileURLWithPath(std::string_view absolutePath) {
    // The unreserved characters and the path's slashes stay.
    return URL("file://" + percentEncoded(absolutePath, "-._~/"), 4);
}

std::string_view URL::scheme() const noexcept { return std::string_view(_text).substr(0, _schemeLength); }

bool URL::isFileScheme(std::string_view scheme) noexcept {
    if (scheme.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if ((scheme[i] | 0x20) != "file"[i]) return false;
    return true;
}

bool URL::isFileURL() const noexcept { return isFileScheme(scheme()); }

std::optional<std::string> URL::path() const {
    std::string_view rest = std::string_view(_text).substr(_schemeLength + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        const auto slash = rest.find('/', 2);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    if (rest.empty()) return std::nullopt;
    std::string decoded;
    decoded.reserve(rest.size());
    // parse() has checked that every "%" is followed by two hex digits.
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            const char c = static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
            if (c == '\0') return std::nullopt;
            decoded += c;
            i += 2;
        } else {
            decoded += rest[i];
        }
    }
    return decoded;
}

}  // namespace ov::platform
