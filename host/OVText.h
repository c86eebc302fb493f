//===- OVText.h - an optional text that a media object holds compactly ---*- C++ -*-===//
//
// A library holds a hundred thousand names, IDs and locations that its document already
// holds: a text here is either a view of bytes that something else keeps alive (the
// object's source properties keep their document), or its own copy, kept inside the
// value when it is short (an ID) and on the heap otherwise. Sixteen bytes either way.
//
// Owns: its copy, if it is not a view; a view owns nothing. Threads: any (a value).
//===----------------------------------------------------------------------------===//
#pragma once

#include "host/OVHostExport.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

class OV_HOST_EXPORT OVText {
public:
    /// No text.
    OVText() noexcept = default;
    OVText(std::nullopt_t) noexcept {}
    /// Copies of text (std::length_error beyond 4 GiB, as no document holds a longer text).
    OVText(std::string_view text) { assign(text); }
    OVText(const std::string& text) { assign(text); }
    OVText(const char* text) { assign(text); }
    OVText(const std::optional<std::string>& text) {
        if (text) assign(*text);
    }
    OVText(std::optional<std::string_view> text) {
        if (text) assign(*text);
    }
    /// A view of text, which must outlive this value and every move of it. A copy of a
    /// view is a copy of the text.
    [[nodiscard]] static OVText borrowed(std::optional<std::string_view> text);

    OVText(const OVText& other) : OVText(other.get()) {}
    OVText(OVText&& other) noexcept;
    OVText& operator=(const OVText& other);
    OVText& operator=(OVText&& other) noexcept;
    ~OVText() { release(); }

    [[nodiscard]] std::optional<std::string_view> get() const noexcept {
        if (_form == kNone) return std::nullopt;
        if (_form >= kInline) return std::string_view(_bytes, _form - kInline);
        return std::string_view(pointer(), length());
    }
    [[nodiscard]] explicit operator bool() const noexcept { return _form != kNone; }

private:
    enum : std::uint8_t { kNone = 0, kView = 1, kHeap = 2, kInline = 3 };  // inline: kInline + its length
    static constexpr std::size_t kInlineCapacity = 15;

    void assign(std::string_view text);
    void release() noexcept;
    // The pointer and the length go through memcpy: the bytes double as inline characters.
    [[nodiscard]] const char* pointer() const noexcept {
        const char* p;
        std::memcpy(&p, _bytes, sizeof p);
        return p;
    }
    [[nodiscard]] std::uint32_t length() const noexcept {
        std::uint32_t n;
        std::memcpy(&n, _bytes + sizeof(const char*), sizeof n);
        return n;
    }
    void setFar(const char* data, std::uint32_t size, std::uint8_t form) noexcept;

    // A pointer and a 32-bit length in the first twelve bytes, or up to kInlineCapacity
    // characters; the form in the last byte.
    alignas(8) char _bytes[15] = {};
    std::uint8_t _form = kNone;
};

static_assert(sizeof(OVText) == 16);
