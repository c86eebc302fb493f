//===- PlistBuilder.h - property lists made by code ---*- C++ -*-===//
//
// A MutableValue is an ordinary tree (preferences, pasteboard dictionaries, tests);
// build() turns it into an immutable Document with the same node layout the readers
// make. A copyOf() value is copied deep when built: the document keeps nothing of
// the one it came from.
//
// Owns: a MutableValue owns its children and bytes (a copyOf keeps its source's
// document alive until built). Threads: a MutableValue is not shared; built
// documents are immutable.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/plist/PlistDocument.h"
#include "platform/plist/PlistValue.h"
#include "platform/system/Export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ov::plist {

class OV_PLATFORM_EXPORT MutableValue {
public:
    using Array = std::vector<MutableValue>;
    using Entries = std::vector<std::pair<std::string, MutableValue>>;

    /// An empty dictionary.
    MutableValue() : _v(Entries{}) {}

    [[nodiscard]] static MutableValue string(std::string_view s) { return MutableValue(std::string(s)); }
    [[nodiscard]] static MutableValue integer(std::int64_t v) { return MutableValue(v); }
    [[nodiscard]] static MutableValue unsignedInteger(std::uint64_t v) { return MutableValue(v); }
    [[nodiscard]] static MutableValue real(double v) { return MutableValue(v); }
    [[nodiscard]] static MutableValue boolean(bool v) { return MutableValue(v); }
    [[nodiscard]] static MutableValue date(Date d) { return MutableValue(d); }
    [[nodiscard]] static MutableValue data(std::span<const std::byte> bytes) {
        return MutableValue(Bytes{std::vector<std::byte>(bytes.begin(), bytes.end())});
    }
    [[nodiscard]] static MutableValue array() { return MutableValue(Array{}); }
    [[nodiscard]] static MutableValue dictionary() { return MutableValue(Entries{}); }
    /// None gives an empty dictionary.
    [[nodiscard]] static MutableValue copyOf(Value v);

    /// Appends to an array; ignored for any other value.
    void append(MutableValue v);
    /// Sets a dictionary entry; an existing key keeps its position. Ignored for any
    /// other value.
    void set(std::string_view key, MutableValue v);
    /// Appends a dictionary entry in constant time. The caller guarantees that key is not
    /// in the dictionary yet (set() searches for it). Ignored for any other value.
    void appendNewEntry(std::string key, MutableValue v);
    /// Makes room for n elements or entries.
    void reserve(std::size_t n);

    [[nodiscard]] bool isDictionary() const noexcept { return std::holds_alternative<Entries>(_v); }
    [[nodiscard]] std::size_t size() const noexcept;
    /// A dictionary's keys in order (views into it, valid until it changes); empty for any
    /// other value.
    [[nodiscard]] std::vector<std::string_view> keys() const;

private:
    friend struct BuilderAccess;
    struct Bytes {
        std::vector<std::byte> bytes;
    };
    struct Copy {
        Handle handle;
    };
    using Storage =
        std::variant<std::string, std::int64_t, std::uint64_t, double, bool, Date, Bytes, Array, Entries, Copy>;
    explicit MutableValue(Storage v) : _v(std::move(v)) {}
    Storage _v;
};

/// Strings are taken as UTF-8; invalid bytes are kept as they are (the XML writer
/// replaces them, since XML cannot carry them).
[[nodiscard]] OV_PLATFORM_EXPORT std::shared_ptr<const Document> build(const MutableValue& root);
/// The built document's root value together with its document.
[[nodiscard]] OV_PLATFORM_EXPORT Handle buildHandle(const MutableValue& root);

}  // namespace ov::plist
