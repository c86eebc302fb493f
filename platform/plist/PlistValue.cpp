//===- PlistValue.cpp - value views into a property-list document ---*- C++ -*-===//
#include "platform/plist/PlistValue.h"

#include "platform/plist/PlistDocument.h"

#include <cmath>
#include <cstring>

namespace ov::plist {

using detail::Node;

// Decodes single nodes of a Document into typed results. An accessor looks its node up by index,
// compares the type tag and reads the payload, or gives none on a mismatch. Containers keep no
// child pointers: children are consecutive nodes, so child i is the first child's index plus i,
// and a dictionary entry is one value node that also carries its key's number. Strings and data
// come back as views of the document's bytes and die with it, unless retain() has been used to
// keep it alive.
const char* typeName(Type type) noexcept {
    switch (type) {
    case Type::String: return "string";
    case Type::Integer: return "integer";
    case Type::Real: return "real";
    case Type::Boolean: return "boolean";
    case Type::Date: return "date";
    case Type::Data: return "data";
    case Type::Array: return "array";
    case Type::Dictionary: return "dictionary";
    }
    return "unknown";
}

// Dereferences the document without a check, so none must be ruled out first, as is() and
// deepEquals do.
Type Value::type() const noexcept { return detail::nodeType(_doc->node(_index)); }

namespace {
// The accessors are hot in a walk: these inline where a call to type() or a member
// would go through the library's symbol table.
inline const Node* typed(const Document* doc, std::uint32_t index, Type t) noexcept {
    // A none value stops here, so accessors built on this helper or on childOf need no null test
    // of their own.
    if (!doc) return nullptr;
    const Node& n = doc->node(index);
    return detail::nodeType(n) == t ? &n : nullptr;
}

// Child i of a container of type t, or UINT32_MAX.
inline std::uint32_t childOf(const Document* doc, std::uint32_t index, Type t, std::size_t i) noexcept {
    const Node* n = typed(doc, index, t);
    if (!n) return UINT32_MAX;
    const std::uint32_t count = doc->count(*n);
    // The index is compared at full width before it is narrowed: an i of 2^32 is refused here
    // instead of wrapping round to child 0.
    return i < count ? detail::firstChild(*n) + static_cast<std::uint32_t>(i) : UINT32_MAX;
}
}  // namespace

std::optional<std::string_view> Value::asString() const noexcept {
    const Node* n = typed(_doc, _index, Type::String);
    if (!n) return std::nullopt;
    return _doc->bytes(*n);
}

std::optional<std::int64_t> Value::asInteger() const noexcept {
    const Node* p = typed(_doc, _index, Type::Integer);
    if (!p) return std::nullopt;
    const Node& n = *p;
    // An inline integer keeps its 32 bits in the node: 0xFFFFFFFF reads as 4294967295 with
    // kUnsigned32 set and as -1 without it.
    if (n.word & detail::kInline) [[likely]]
        return (n.word & detail::kUnsigned32) ? std::int64_t{n.a} : std::int64_t{static_cast<std::int32_t>(n.a)};
    // Such a value lies above INT64_MAX, and the cast below would turn it negative.
    if (n.word & detail::kBigUnsigned) return std::nullopt;
    return static_cast<std::int64_t>(_doc->bits(n));
}

std::optional<std::uint64_t> Value::asUnsigned() const noexcept {
    if (!is(Type::Integer)) return std::nullopt;
    const Node& n = _doc->node(_index);
    std::uint64_t u = _doc->bits(n);
    // Only the flag separates a negative from a large unsigned number: 64 one bits are 2^64-1 with
    // kBigUnsigned and -1 without.
    if (!(n.word & detail::kBigUnsigned) && static_cast<std::int64_t>(u) < 0) return std::nullopt;
    return u;
}

bool Value::isBigUnsigned() const noexcept {
    return is(Type::Integer) && (_doc->node(_index).word & detail::kBigUnsigned);
}

std::optional<double> Value::asReal() const noexcept {
    if (!is(Type::Real)) return std::nullopt;
    return detail::bitsDouble(_doc->bits(_doc->node(_index)));
}

std::optional<double> Value::asNumber() const noexcept {
    if (!_doc) return std::nullopt;
    const Node& n = _doc->node(_index);
    switch (detail::nodeType(n)) {
    case Type::Real: return detail::bitsDouble(_doc->bits(n));
    case Type::Integer:
        // Signedness is settled before the conversion, or 2^64-1 would come out as -1.0. Integers
        // beyond 2^53 may be rounded.
        if (n.word & detail::kBigUnsigned) return static_cast<double>(_doc->bits(n));
        return static_cast<double>(static_cast<std::int64_t>(_doc->bits(n)));
    default: return std::nullopt;
    }
}

std::optional<bool> Value::asBoolean() const noexcept {
    if (!is(Type::Boolean)) return std::nullopt;
    return _doc->node(_index).a != 0;
}

std::optional<Date> Value::asDate() const noexcept {
    const Node* n = typed(_doc, _index, Type::Date);
    if (!n) return std::nullopt;
    return Date{detail::bitsDouble(_doc->bits(*n))};
}

std::optional<std::span<const std::byte>> Value::asData() const noexcept {
    if (!is(Type::Data)) return std::nullopt;
    std::string_view b = _doc->bytes(_doc->node(_index));
    return std::span<const std::byte>(reinterpret_cast<const std::byte*>(b.data()), b.size());
}

std::size_t Value::size() const noexcept {
    if (!_doc) return 0;
    const Node& n = _doc->node(_index);
    // The count is asked for only after the container test, so a scalar gives 0.
    return detail::isContainer(n) ? _doc->count(n) : 0;
}

Value Value::at(std::size_t i) const noexcept {
    const std::uint32_t c = childOf(_doc, _index, Type::Array, i);
    return c == UINT32_MAX ? Value{} : Value(_doc, c);
}

std::string_view Value::keyAt(std::size_t i) const noexcept {
    const std::uint32_t c = childOf(_doc, _index, Type::Dictionary, i);
    // An i out of range gives an empty view, which looks like an empty key; bound i by size()
    // first.
    return c == UINT32_MAX ? std::string_view{} : _doc->keys().text(detail::entryKey(_doc->node(c)));
}

std::uint32_t Value::keyNumberAt(std::size_t i) const noexcept {
    const std::uint32_t c = childOf(_doc, _index, Type::Dictionary, i);
    // Two failed lookups both give kMaxKeys and so compare equal; check i before comparing
    // numbers.
    return c == UINT32_MAX ? detail::kMaxKeys : detail::entryKey(_doc->node(c));
}

std::optional<std::uint32_t> Value::keyNumber(std::string_view key) const noexcept {
    if (!_doc) return std::nullopt;
    return _doc->keys().find(key);
}

Value Value::valueAt(std::size_t i) const noexcept {
    const std::uint32_t c = childOf(_doc, _index, Type::Dictionary, i);
    return c == UINT32_MAX ? Value{} : Value(_doc, c);
}

Value Value::get(std::string_view key) const noexcept {
    const Node* p = typed(_doc, _index, Type::Dictionary);
    if (!p) return {};
    const Node& n = *p;
    // A key the document never names is in no dictionary; one it does is a number.
    std::optional<std::uint32_t> id = _doc->keys().find(key);
    if (!id) return {};
    // The key's text is looked up once, then the entries are scanned by number: with first 10 and
    // a count of 3, nodes 10, 11 and 12 are tried in order and the first match is returned.
    const std::uint32_t first = detail::firstChild(n), end = first + _doc->count(n);
    for (std::uint32_t i = first; i < end; ++i)
        if (detail::entryKey(_doc->node(i)) == *id) return Value(_doc, i);
    return {};
}

Handle Value::retain() const {
    if (!_doc) return {};
    // Needs a document already owned by a shared_ptr; shared_from_this throws bad_weak_ptr
    // otherwise.
    return Handle(_doc->shared_from_this(), *this);
}

bool Value::deepEquals(Value other) const noexcept {
    // Two nones are equal, and none differs from every real value. Past this line both documents
    // can be dereferenced.
    if (isNone() || other.isNone()) return isNone() && other.isNone();
    const Node& a = _doc->node(_index);
    const Node& b = other._doc->node(other._index);
    Type t = detail::nodeType(a);
    // Types are not converted, so the integer 1 and the real 1.0 are unequal.
    if (t != detail::nodeType(b)) return false;
    switch (t) {
    case Type::String:
    case Type::Data: return _doc->bytes(a) == other._doc->bytes(b);
    case Type::Integer:
        // Equal bits are not enough: -1 and 2^64-1 share them and differ only in the flag.
        return _doc->bits(a) == other._doc->bits(b) &&
               (a.word & detail::kBigUnsigned) == (b.word & detail::kBigUnsigned);
    case Type::Boolean: return (a.a != 0) == (b.a != 0);
    case Type::Real:
    case Type::Date: {
        const std::uint64_t p = _doc->bits(a), q = other._doc->bits(b);
        double x = detail::bitsDouble(p), y = detail::bitsDouble(q);
        // The first test lets 0.0 match -0.0, whose bits differ; the last lets two NaNs with
        // different bits match.
        return x == y || p == q || (std::isnan(x) && std::isnan(y));
    }
    case Type::Array:
    case Type::Dictionary: {
        const std::uint32_t count = _doc->count(a);
        if (count != other._doc->count(b)) return false;
        if (t == Type::Array) {
            for (std::uint32_t i = 0; i < count; ++i)
                if (!at(i).deepEquals(other.at(i))) return false;
            return true;
        }
        // Keys are compared as texts because the two values may belong to different documents,
        // whose key numbers are unrelated. Entries are paired by position, so the same entries in
        // another order are unequal.
        for (std::uint32_t i = 0; i < count; ++i)
            if (keyAt(i) != other.keyAt(i) || !valueAt(i).deepEquals(other.valueAt(i))) return false;
        return true;
    }
    }
    return false;
}

// Members are initialized in declaration order, so _doc is already set when the second initializer
// tests it; swapping the two declarations would break that. A null document drops the value, so
// that operator-> cannot expose a view nobody keeps alive.
Handle::Handle(std::shared_ptr<const Document> doc, Value value) noexcept
    : _doc(std::move(doc)), _value(_doc ? value : Value{}) {}

}  // namespace ov::plist
