//===- URL.cpp - absolute URIs and file URLs ---*- C++ -*-===//
#include "platform/system/URL.h"

#include <array>
#include <cstdint>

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

}  // namespace

std::optional<std::size_t> URL::schemeLengthOf(std::string_view text) noexcept {
    if (text.empty() || !is(text[0], SchemeStart)) return std::nullopt;
    std::size_t i = 1;
    while (i < text.size() && is(text[i], SchemeRest)) ++i;
    if (i == text.size() || text[i] != ':') return std::nullopt;
    const std::size_t schemeLength = i;
    const std::size_t n = text.size();
    for (++i; i < n;) {
        // A library's every track location passes here: eight allowed bytes are taken at
        // once, and a byte that ends such a run is looked at on its own.
        if (n - i >= 8) {
            std::uint8_t all = Allowed;
            for (std::size_t k = 0; k < 8; ++k) all &= classes[static_cast<unsigned char>(text[i + k])];
            if (all) {
                i += 8;
                continue;
            }
        }
        if (text[i] == '%') {
            if (i + 2 >= n || !is(text[i + 1], Hex) || !is(text[i + 2], Hex)) return std::nullopt;
            i += 3;
        } else if (!is(text[i], Allowed)) {
            return std::nullopt;
        } else {
            ++i;
        }
    }
    return schemeLength;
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
