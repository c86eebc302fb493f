//===- OVText.cpp - an optional text that a media object holds compactly ---*- C++ -*-===//
#include "host/OVText.h"

#include <cstring>
#include <limits>
#include <stdexcept>

OVText OVText::borrowed(std::optional<std::string_view> text) {
    OVText t;
    if (!text) return t;
    // The length is stored in 32 bits, so a longer text is refused rather than cut by the cast
    // below.
    if (text->size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("OVText: text too long");
    t.setFar(text->data(), static_cast<std::uint32_t>(text->size()), kView);
    return t;
}

OVText::OVText(OVText&& other) noexcept : _form(other._form) {
    std::memcpy(_bytes, other._bytes, sizeof _bytes);
    // A heap copy now belongs to this value; without this, both destructors would delete it.
    other._form = kNone;
}

OVText& OVText::operator=(const OVText& other) {
    // The copy is made in full before anything here is released, so a failed allocation leaves the
    // old text in place.
    if (this != &other) *this = OVText(other);
    return *this;
}

OVText& OVText::operator=(OVText&& other) noexcept {
    if (this != &other) {
        // This must come before the memcpy, which overwrites the pointer that delete[] needs.
        release();
        std::memcpy(_bytes, other._bytes, sizeof _bytes);
        _form = other._form;
        other._form = kNone;
    }
    return *this;
}

// Overwrites the bytes without releasing them, so it may only run on a value that owns no heap
// copy; just the constructors call it.
void OVText::assign(std::string_view text) {
    if (text.size() <= kInlineCapacity) {
        std::memcpy(_bytes, text.data(), text.size());
        // The form doubles as the length: 4 characters give 3 + 4 = 7, and an empty text gives 3,
        // which stays distinct from kNone.
        _form = static_cast<std::uint8_t>(kInline + text.size());
        return;
    }
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("OVText: text too long");
    char* copy = new char[text.size()];
    std::memcpy(copy, text.data(), text.size());
    setFar(copy, static_cast<std::uint32_t>(text.size()), kHeap);
}

void OVText::release() noexcept {
    if (_form == kHeap) delete[] pointer();
    _form = kNone;
}

void OVText::setFar(const char* data, std::uint32_t size, std::uint8_t form) noexcept {
    std::memcpy(_bytes, &data, sizeof data);
    std::memcpy(_bytes + sizeof data, &size, sizeof size);
    _form = form;
}
