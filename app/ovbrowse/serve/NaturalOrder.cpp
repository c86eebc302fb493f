//===- NaturalOrder.cpp - the order people expect of names in a library ---*- C++ -*-===//
#include "app/ovbrowse/serve/NaturalOrder.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <vector>

namespace ov::app::browse {

// Turns a name into a sort key in two steps: the leading article is cut off, then an ICU collator,
// set up once in the constructor, writes the key into a scratch buffer kept between calls. If the
// collator cannot be created it stays null, and key() falls back to the text's bytes.
struct NaturalOrder::Collation {
    std::unique_ptr<icu::Collator> collator;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(256);
};

NaturalOrder::NaturalOrder() : _collation(std::make_unique<Collation>()) {
    UErrorCode status = U_ZERO_ERROR;
    _collation->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        _collation->collator.reset();
        return;
    }
    _collation->collator->setStrength(icu::Collator::PRIMARY);
    _collation->collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
}

NaturalOrder::~NaturalOrder() = default;

// The result is a view into the caller's bytes and must not outlive them.
std::string_view NaturalOrder::withoutArticle(std::string_view utf8) noexcept {
    while (!utf8.empty() && (utf8.front() == ' ' || utf8.front() == '\t')) utf8.remove_prefix(1);
    // Setting bit 0x20 folds ASCII case: 'T' (0x54) becomes 't' (0x74).
    if (utf8.size() > 4 && (utf8[0] | 0x20) == 't' && (utf8[1] | 0x20) == 'h' && (utf8[2] | 0x20) == 'e' &&
        utf8[3] == ' ') {
        std::string_view rest = utf8.substr(4);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        // A name that is only "The " and spaces keeps its article, rather than becoming empty.
        if (!rest.empty()) return rest;
    }
    return utf8;
}

std::string NaturalOrder::key(std::string_view utf8) {
    const std::string_view text = withoutArticle(utf8);
    icu::Collator* collator = _collation->collator.get();
    // Without ICU's data the texts still sort, as their bytes.
    if (!collator) return std::string(text);
    const icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::vector<std::uint8_t>& buffer = _collation->buffer;
    int32_t n = collator->getSortKey(s, buffer.data(), static_cast<int32_t>(buffer.size()));
    // getSortKey returns the size the whole key needs, NUL included, even when it did not fit: a
    // 300-byte key grows the 256-byte buffer to 300 and is written again.
    if (n > static_cast<int32_t>(buffer.size())) {
        buffer.resize(static_cast<std::size_t>(n));
        n = collator->getSortKey(s, buffer.data(), n);
    }
    // The key ends in a NUL that no key holds before its end: it is left off.
    const std::size_t length = n > 0 ? static_cast<std::size_t>(n) - 1 : 0;
    return std::string(reinterpret_cast<const char*>(buffer.data()), length);
}

}  // namespace ov::app::browse
