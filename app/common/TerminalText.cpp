//===- TerminalText.cpp - escaping of control and bidirectional characters ---*- C++ -*-===//
#include "app/common/TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace ov::app {
namespace {

// Rewrites text for display by walking it one UTF-8 sequence at a time. Each round decodes the
// front of the remaining text, appends either the original bytes or an escape, and drops what it
// consumed, so the loop ends for any input. No state is kept between calls.
bool isBidiControl(std::uint32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The length of the well-formed UTF-8 sequence at s (0 when it is not one) and its code point.
std::size_t decode(std::string_view s, std::uint32_t& c) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    // Needs a non-empty s, which the caller's loop condition ensures; cont checks the bounds of
    // the later bytes, so a sequence cut off at the end gives 0.
    unsigned char lead = b(0);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF && cont(1)) {
        c = (lead & 0x1Fu) << 6 | (b(1) & 0x3Fu);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && cont(1) && cont(2)) {
        c = (lead & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
        // Refuses overlong forms and surrogates: E0 80 80 would give 0. E2 80 AE gives 0x202E and
        // is accepted, then escaped as a bidirectional control.
        return (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && cont(1) && cont(2) && cont(3)) {
        c = (lead & 0x07u) << 18 | (b(1) & 0x3Fu) << 12 | (b(2) & 0x3Fu) << 6 | (b(3) & 0x3Fu);
        return (c >= 0x10000 && c <= 0x10FFFF) ? 4 : 0;
    }
    return 0;
}

}  // namespace

void appendTerminalSafe(std::string& out, std::string_view text) {
    char buffer[8];
    while (!text.empty()) {
        std::uint32_t c = 0;
        std::size_t n = decode(text, c);
        if (n == 0) {
            std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned char>(text[0]));
            out += buffer;
            // Skipping just one byte lets decoding resume at the next: C3 41 becomes "\xC3"
            // followed by "A".
            text.remove_prefix(1);
            continue;
        }
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || isBidiControl(c)) {
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
            out += buffer;
        } else {
            out.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
}

std::string terminalSafe(std::string_view text) {
    std::string out;
    appendTerminalSafe(out, text);
    return out;
}

}  // namespace ov::app
