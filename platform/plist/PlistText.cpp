//===- PlistText.cpp - UTF-8, base64 and date helpers of the plist layer ---*- C++ -*-===//
#include "platform/plist/PlistInternal.h"

#include <cmath>

namespace ov::plist::detail {

std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end) noexcept {
    unsigned c = p[0];
    if (c < 0x80) return 1;
    std::size_t avail = static_cast<std::size_t>(end - p);
    auto cont = [&](std::size_t i) { return i < avail && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] >= 0x90) return 0;
        return 4;
    }
    return 0;
}

std::size_t encodeUtf8(char* out, std::uint32_t cp) noexcept {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    char buf[4];
    out.append(buf, encodeUtf8(buf, cp));
}

namespace {
constexpr signed char kB64Invalid = -1, kB64Space = -2, kB64Pad = -3;
struct B64Table {
    signed char v[256];
    constexpr B64Table() : v() {
        for (auto& x : v) x = kB64Invalid;
        const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(a[i])] = static_cast<signed char>(i);
        v[static_cast<unsigned char>(' ')] = v[static_cast<unsigned char>('\t')] = kB64Space;
        v[static_cast<unsigned char>('\n')] = v[static_cast<unsigned char>('\r')] = kB64Space;
        v[static_cast<unsigned char>('=')] = kB64Pad;
    }
};
constexpr B64Table kB64;
}  // namespace

bool base64DecodedLength(std::string_view text, std::size_t& length, std::size_t& badAt) noexcept {
    std::size_t digits = 0, pads = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        signed char v = kB64.v[static_cast<unsigned char>(text[i])];
        if (v == kB64Space) continue;
        if (v == kB64Invalid || (v >= 0 && pads)) {
            badAt = i;
            return false;
        }
        if (v == kB64Pad) {
            if (++pads > 2) {
                badAt = i;
                return false;
            }
            continue;
        }
        ++digits;
    }
    std::size_t rem = digits % 4;
    // Padding, when present, must complete the last group exactly.
    if (rem == 1 || (pads && (rem == 0 || rem + pads != 4))) {
        badAt = text.size();
        return false;
    }
    length = digits / 4 * 3 + (rem ? rem - 1 : 0);
    return true;
}

std::size_t base64Decode(std::string_view text, char* out) noexcept {
    std::size_t o = 0;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char ch : text) {
        signed char v = kB64.v[static_cast<unsigned char>(ch)];
        if (v < 0) continue;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out[o++] = static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return o;
}

void appendBase64(std::string& out, std::span<const std::byte> data, std::size_t lineLength,
                  std::string_view linePrefix) {
    static constexpr char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t col = 0;
    auto put = [&](char c) {
        if (lineLength && col == 0) out.append(linePrefix);
        out.push_back(c);
        if (lineLength && ++col == lineLength) {
            out.push_back('\n');
            col = 0;
        }
    };
    std::size_t i = 0, n = data.size();
    auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(data[k]); };
    for (; i + 3 <= n; i += 3) {
        std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        put(a[v >> 18]);
        put(a[(v >> 12) & 63]);
        put(a[(v >> 6) & 63]);
        put(a[v & 63]);
    }
    if (n - i == 1) {
        std::uint32_t v = byte(i) << 16;
        put(a[v >> 18]);
        put(a[(v >> 12) & 63]);
        put('=');
        put('=');
    } else if (n - i == 2) {
        std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8;
        put(a[v >> 18]);
        put(a[(v >> 12) & 63]);
        put(a[(v >> 6) & 63]);
        put('=');
    }
    if (lineLength && col) out.push_back('\n');
}

// Howard Hinnant's civil-calendar algorithms (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) noexcept {
    y -= m <= 2;
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    auto yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) noexcept {
    z += 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    auto doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool parseDate(std::string_view t, double& seconds) noexcept {
    // YYYY-MM-DDTHH:MM:SSZ
    if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z')
        return false;
    auto num = [&](std::size_t at, std::size_t n, unsigned& v) {
        v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            v = v * 10 + static_cast<unsigned>(t[i] - '0');
        }
        return true;
    };
    unsigned y, mo, d, h, mi, s;
    if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) || !num(17, 2, s))
        return false;
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || mo < 1 || mo > 12 || h > 23 || mi > 59 || s > 59) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    unsigned dim = kDays[mo - 1] + (mo == 2 && leap ? 1 : 0);
    if (d < 1 || d > dim) return false;
    std::int64_t days = daysFromCivil(y, mo, d);
    seconds = static_cast<double>(days * 86400 + h * 3600 + mi * 60 + s);
    return true;
}

}  // namespace ov::plist::detail
