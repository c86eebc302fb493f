//===- PlistText.cpp - UTF-8, base64 and date helpers of the plist layer ---*- C++ -*-===//
#include "platform/plist/PlistInternal.h"

#include <cmath>
#include <cstring>

namespace ov::plist::detail {

// Holds the byte-level work under the plist readers and writers: checking and encoding UTF-8,
// base64 both ways, and turning dates into day counts and back. The functions share no mutable
// state, just a constant base64 table. Base64 input takes two passes in a fixed order:
// base64DecodedLength validates the text and gives the size, then base64Decode skips whatever is
// not a digit without complaint. The date functions count days from 1970-01-01 as day 0, and
// parseDate builds seconds on that count.
std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end) noexcept {
    unsigned c = p[0];
    if (c < 0x80) return 1;
    std::size_t avail = static_cast<std::size_t>(end - p);
    // The bounds test comes first, so a sequence cut off by end counts as invalid and is never
    // read past.
    auto cont = [&](std::size_t i) { return i < avail && (p[i] & 0xC0) == 0x80; };
    // Lead bytes C0 and C1 could only start overlong forms of ASCII, and 80 to BF are continuation
    // bytes; these fall through to the final 0.
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        // F0 followed by less than 90 would encode a value below U+10000, which is overlong; F4
        // followed by 90 or more would pass U+10FFFF.
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] >= 0x90) return 0;
        return 4;
    }
    return 0;
}

// Writes one to four bytes without a NUL, so out needs room for four. The value is not checked
// here. U+00E9 takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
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
// The classes that are not digits are all negative, so one sign test tells them from the digit
// values 0 to 63.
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
        // Once a pad has been seen, only white space or another pad may follow.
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
    // One leftover digit carries 6 bits, too few for a byte, so a remainder of 1 is an error.
    std::size_t rem = digits % 4;
    // Padding, when present, must complete the last group exactly.
    if (rem == 1 || (pads && (rem == 0 || rem + pads != 4))) {
        // This fault shows only once the whole text is counted, so the offset given is the end of
        // the text.
        badAt = text.size();
        return false;
    }
    // Two leftover digits give one byte and three give two: "TQ==" has 2 digits and length 1,
    // "TWE" has 3 and length 2.
    length = digits / 4 * 3 + (rem ? rem - 1 : 0);
    return true;
}

// At least two digits are read before the first byte is written, and four digits yield three
// bytes, so writing never overtakes reading when out is the start of text. Leftover bits are
// dropped: "TQ" gives 19 * 64 + 16 = 1232, whose top 8 of 12 bits are 77, 'M', and 4 bits remain
// unused.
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
        // The prefix waits for a line's first character, so data ending exactly at a line's end
        // leaves no stray prefix behind.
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
        // Three bytes form 24 bits, cut into four 6-bit digits from the top: 4D 61 6E becomes
        // "TWFu".
        std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        put(a[v >> 18]);
        put(a[(v >> 12) & 63]);
        put(a[(v >> 6) & 63]);
        put(a[v & 63]);
    }
    // The missing low bytes count as zero and pads fill the group to four characters: a lone 4D
    // becomes "TQ==".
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
    // A full last line was already ended by put, so only a partial one needs its line break; empty
    // data writes nothing.
    if (lineLength && col) out.push_back('\n');
}

namespace {
// Howard Hinnant's civil-calendar algorithms (proleptic Gregorian). Internal, so that
// parseDate's call is inlined (the exported name may be interposed).
inline std::int64_t civilDays(std::int64_t y, unsigned m, unsigned d) noexcept {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The adjustment rounds negative years down, keeping yoe
    // in 0..399.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    auto yoe = static_cast<unsigned>(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The constant moves day 0 to 1970-01-01: that date gives era 4 and doe 135080, and 4 * 146097
    // + 135080 is 719468.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
}  // namespace

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) noexcept { return civilDays(y, m, d); }

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) noexcept {
    z += 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far before dividing by 365. The last term matters on the
    // era's final day, 146096, where the quotient would otherwise be 400 instead of 399.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so mp 10 and 11 are January and February, and the year goes up
    // by one for them below.
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool parseDate(std::string_view t, double& seconds) noexcept {
    // YYYY-MM-DDTHH:MM:SSZ, checked a word at a time: a library holds dates by the million.
    if (t.size() != 20) return false;
    std::uint64_t w[2];
    std::uint32_t tail;
    // Copying avoids unaligned loads from the view; the masks below rely on byte 0 being the
    // lowest.
    std::memcpy(w, t.data(), 16);
    std::memcpy(&tail, t.data() + 16, 4);
    // Little-endian bytes: digits at 0-3, 5-6 | 8-9, 11-12, 14-15 | 17-18.
    constexpr std::uint64_t kDigits0 = 0x00FFFF00FFFFFFFFull, kDigits1 = 0xFFFF00FFFF00FFFFull;
    constexpr std::uint32_t kDigits2 = 0x00FFFF00u;
    auto at = [](unsigned char c, unsigned byte) { return std::uint64_t{c} << (8 * byte); };
    constexpr std::uint64_t kMarks0 = at('-', 4) | at('-', 7), kMarks1 = at('T', 2) | at(':', 5);
    constexpr auto kMarks2 = static_cast<std::uint32_t>(at(':', 0) | at('Z', 3));
    // With the digit bytes masked out, one comparison per word checks the separators exactly.
    if ((w[0] & ~kDigits0) != kMarks0 || (w[1] & ~kDigits1) != kMarks1 || (tail & ~kDigits2) != kMarks2) return false;
    // '0'..'9' become 0..9; anything else has a bit above the low nibble, or is above 9.
    const std::uint64_t x0 = (w[0] ^ 0x3030303030303030ull) & kDigits0;
    const std::uint64_t x1 = (w[1] ^ 0x3030303030303030ull) & kDigits1;
    const std::uint32_t x2 = (tail ^ 0x30303030u) & kDigits2;
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kSix = 0x0606060606060606ull;
    // Adding 6 pushes 10..15 into the high nibble: '9' gives 0x0F and passes, ':' gives 0x10 and
    // fails. Bytes large enough to carry into their neighbour already fail the first tests.
    if ((x0 & kHigh) || (x1 & kHigh) || (x2 & 0xF0F0F0F0u) || (((x0 + kSix) | (x1 + kSix)) & kHigh) ||
        ((x2 + 0x06060606u) & 0xF0F0F0F0u))
        return false;
    auto digit = [](std::uint64_t v, unsigned at) { return static_cast<unsigned>(v >> (8 * at)) & 0xF; };
    const unsigned y = digit(x0, 0) * 1000 + digit(x0, 1) * 100 + digit(x0, 2) * 10 + digit(x0, 3);
    const unsigned mo = digit(x0, 5) * 10 + digit(x0, 6);
    const unsigned d = digit(x1, 0) * 10 + digit(x1, 1);
    const unsigned h = digit(x1, 3) * 10 + digit(x1, 4);
    const unsigned mi = digit(x1, 6) * 10 + digit(x1, 7);
    const unsigned s = digit(x2, 1) * 10 + digit(x2, 2);
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kDays. A leap second, written as 60, is
    // rejected.
    if (y < 1 || mo < 1 || mo > 12 || h > 23 || mi > 59 || s > 59) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    unsigned dim = kDays[mo - 1] + (mo == 2 && leap ? 1 : 0);
    if (d < 1 || d > dim) return false;
    std::int64_t days = civilDays(y, mo, d);
    // 1970-01-02T00:00:01Z gives 1 * 86400 + 1 = 86401. On failure seconds is left untouched.
    seconds = static_cast<double>(days * 86400 + h * 3600 + mi * 60 + s);
    return true;
}

}  // namespace ov::plist::detail
