//===- OVVersion.cpp - version texts ---*- C++ -*-===//
#include "host/OVVersion.h"

#include <climits>
#include <cstddef>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the run of digits at pos, saturating at INT_MAX; 0 when there is none.
int readNumber(std::string_view text, std::size_t& pos) {
    long long value = 0;
    for (; pos < text.size() && isDigit(text[pos]); ++pos) {
        if (value < INT_MAX) value = value * 10 + (text[pos] - '0');
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

}  // namespace

bool OVVersionFromString(std::string_view text, int* major, int* minor) {
    int majorValue = 0, minorValue = 0;
    const bool ok = !text.empty() && isDigit(text[0]);
    if (ok) {
        std::size_t pos = 0;
        majorValue = readNumber(text, pos);
        if (pos < text.size() && text[pos] == '.') {
            ++pos;
            minorValue = readNumber(text, pos);
        }
    }
    if (major) *major = majorValue;
    if (minor) *minor = minorValue;
    return ok;
}
