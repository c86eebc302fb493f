//===- PlistValue.h - property-list values: documents, views, handles ---*- C++ -*-===//
//
// A property list is read into one immutable Document that holds its content, not the
// input: texts decoded once into an arena, each key text once, numbers, dates and
// Booleans inline in one compact array of nodes, containers as runs of it. Values are
// small views into a document; a Handle additionally keeps its document alive, which is
// how media objects keep their track dictionaries for as long as the tree lives.
//
// Owns: a Document owns its bytes and nodes; a Value owns nothing; a Handle shares
// ownership of its Document. Threads: Documents are immutable once made; Values and
// Handles may be read from any number of threads at once.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ov::plist {

enum class Type : std::uint8_t { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };

[[nodiscard]] OV_PLATFORM_EXPORT const char* typeName(Type type) noexcept;

/// A date as seconds since 1970-01-01T00:00:00Z (binary lists may carry fractions).
struct OV_PLATFORM_EXPORT Date {
    double secondsSince1970 = 0.0;
    friend bool operator==(const Date&, const Date&) = default;
};

class Document;
class Handle;

/// A view of one value in a Document. Default-constructed, it is "none". It is not
/// safe to keep beyond the life of its document: keep a Handle for that (retain()).
/// Typed accessors return an empty optional for a value of another type, never throw.
class OV_PLATFORM_EXPORT Value {
public:
    Value() = default;

    [[nodiscard]] explicit operator bool() const noexcept { return _doc != nullptr; }
    [[nodiscard]] bool isNone() const noexcept { return _doc == nullptr; }
    /// Only meaningful when the value is not none.
    [[nodiscard]] Type type() const noexcept;
    [[nodiscard]] bool is(Type t) const noexcept { return _doc && type() == t; }

    [[nodiscard]] std::optional<std::string_view> asString() const noexcept;
    /// An integer that fits in int64 (an unsigned integer above INT64_MAX gives none).
    [[nodiscard]] std::optional<std::int64_t> asInteger() const noexcept;
    /// An integer that fits in uint64 (a negative integer gives none).
    [[nodiscard]] std::optional<std::uint64_t> asUnsigned() const noexcept;
    /// True when the integer is unsigned above INT64_MAX.
    [[nodiscard]] bool isBigUnsigned() const noexcept;
    [[nodiscard]] std::optional<double> asReal() const noexcept;
    /// An integer or a real, as a double; a boolean is not a number.
    [[nodiscard]] std::optional<double> asNumber() const noexcept;
    [[nodiscard]] std::optional<bool> asBoolean() const noexcept;
    [[nodiscard]] std::optional<Date> asDate() const noexcept;
    [[nodiscard]] std::optional<std::span<const std::byte>> asData() const noexcept;

    /// Number of elements of an array or entries of a dictionary; 0 for any other value.
    [[nodiscard]] std::size_t size() const noexcept;
    /// Element i of an array; none when out of range or not an array.
    [[nodiscard]] Value at(std::size_t i) const noexcept;
    /// Dictionary entry i, in file order (i < size()).
    [[nodiscard]] std::string_view keyAt(std::size_t i) const noexcept;
    [[nodiscard]] Value valueAt(std::size_t i) const noexcept;
    /// The number of entry i's key in the document's key table (one no key has when i is out
    /// of range or this is no dictionary): entries of one document have the same key exactly
    /// when their numbers are equal, which spares a reader of many dictionaries comparing
    /// key texts.
    [[nodiscard]] std::uint32_t keyNumberAt(std::size_t i) const noexcept;
    /// The number this value's document gives key; none when none of its dictionaries has it.
    [[nodiscard]] std::optional<std::uint32_t> keyNumber(std::string_view key) const noexcept;
    /// Value under key in a dictionary; none when absent or not a dictionary.
    [[nodiscard]] Value get(std::string_view key) const noexcept;

    /// A handle that keeps this value's document alive. None gives an empty handle.
    [[nodiscard]] Handle retain() const;

    [[nodiscard]] const Document* document() const noexcept { return _doc; }
    [[nodiscard]] std::uint32_t index() const noexcept { return _index; }

    /// Deep equality (same types, same contents; reals compare bitwise-equal or ==,
    /// so that a NaN equals a NaN for round-trip checks; dictionaries in order).
    [[nodiscard]] bool deepEquals(Value other) const noexcept;
    /// Identity: the same node of the same document.
    friend bool operator==(Value a, Value b) noexcept { return a._doc == b._doc && a._index == b._index; }

private:
    friend class Document;
    Value(const Document* doc, std::uint32_t index) noexcept : _doc(doc), _index(index) {}
    const Document* _doc = nullptr;
    std::uint32_t _index = 0;
};

/// A value together with shared ownership of its document.
class OV_PLATFORM_EXPORT Handle {
public:
    Handle() = default;
    Handle(std::shared_ptr<const Document> doc, Value value) noexcept;

    [[nodiscard]] explicit operator bool() const noexcept { return static_cast<bool>(_doc); }
    [[nodiscard]] Value value() const noexcept { return _doc ? _value : Value{}; }
    [[nodiscard]] const Value* operator->() const noexcept { return &_value; }
    [[nodiscard]] const std::shared_ptr<const Document>& document() const noexcept { return _doc; }
    /// Identity of the underlying node.
    friend bool operator==(const Handle& a, const Handle& b) noexcept { return a._value == b._value; }

private:
    std::shared_ptr<const Document> _doc;
    Value _value;
};

}  // namespace ov::plist
