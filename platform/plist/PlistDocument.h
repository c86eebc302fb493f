//===- PlistDocument.h - one immutable property-list document ---*- C++ -*-===//
//
// A Document is the unit of ownership of a property list: its text (the decoded texts
// and data of the list, copied out of an input it does not keep), its key table and
// one array of compact nodes, mapped once and never reallocated.
//
// Owns: its bytes and its nodes. Threads: immutable once made; any number of readers.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/plist/PlistNode.h"
#include "platform/plist/PlistValue.h"
#include "platform/system/Export.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::plist {

namespace detail {
struct DocumentAccess;

/// The distinct key texts of a document, each stored once and numbered in order of
/// first appearance: a library repeats a few dozen keys in every track.
class OV_PLATFORM_EXPORT KeyTable {
public:
    /// The key's number; kMaxKeys when the table is full.
    std::uint32_t intern(std::string_view key);
    [[nodiscard]] std::optional<std::uint32_t> find(std::string_view key) const noexcept;
    /// Looks up `keys` keys without growing: a table merged from others would otherwise
    /// hold its old and new lookup at once, late in a read.
    void reserve(std::size_t keys);
    [[nodiscard]] std::string_view text(std::uint32_t id) const noexcept { return textAt(_text.data() + _refs[id]); }
    [[nodiscard]] std::size_t size() const noexcept { return _refs.size(); }
    [[nodiscard]] std::size_t bytes() const noexcept {
        return _text.capacity() + _refs.capacity() * sizeof(std::uint32_t) + _slots.capacity() * sizeof(std::uint32_t);
    }
    [[nodiscard]] bool full() const noexcept { return _full; }
    /// Gives back what growing left unused, once no key is added.
    void shrink();
    /// Drops what intern and find look keys up by, keeping the texts by number: for a
    /// table only read by number from now on (intern must not be called again).
    void dropLookup() noexcept { std::vector<std::uint32_t>().swap(_slots); }
    static std::uint32_t hash(std::string_view k) noexcept;

private:
    void grow() { rehash(_slots.size() * 2); }
    void rehash(std::size_t slots);
    std::string _text;
    std::vector<std::uint32_t> _refs;  // where each key's text lies, its length in front
    // A tag of the key's hash above its number + 1 (0: empty): 4 bytes a slot, a text
    // compared only when the tags agree.
    std::vector<std::uint32_t> _slots;
    bool _full = false;
};
}  // namespace detail

class OV_PLATFORM_EXPORT Document : public std::enable_shared_from_this<Document> {
public:
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    [[nodiscard]] Value root() const noexcept { return Value(this, 0); }
    /// The values and dictionary entries (large containers' head nodes aside).
    [[nodiscard]] std::size_t nodeCount() const noexcept { return _count - _heads; }
    [[nodiscard]] std::size_t nodeBytes() const noexcept { return _count * sizeof(detail::Node); }
    /// Size of the bytes the document was read from (0 for a built document).
    [[nodiscard]] std::size_t inputBytes() const noexcept { return _inputSize; }
    /// Bytes held for text and data: the text arena and the key table.
    [[nodiscard]] std::size_t arenaBytes() const noexcept { return _size + _keys.bytes(); }
    /// The distinct keys of the document's dictionaries.
    [[nodiscard]] const detail::KeyTable& keys() const noexcept { return _keys; }

    // For the value views of this layer.
    [[nodiscard]] const detail::Node& node(std::uint32_t i) const noexcept { return _nodes[i]; }
    [[nodiscard]] const detail::Node* nodeData() const noexcept { return _nodes; }
    [[nodiscard]] std::string_view bytes(const detail::Node& n) const noexcept { return detail::textAt(_base + n.a); }
    /// The 64 bits of an integer, real or date.
    [[nodiscard]] std::uint64_t bits(const detail::Node& n) const noexcept {
        if (n.word & detail::kInline) return detail::inlineBits(n);
        std::uint64_t v;
        std::memcpy(&v, _base + n.a, sizeof v);
        return v;
    }
    [[nodiscard]] std::uint32_t count(const detail::Node& n) const noexcept { return detail::childCount(_nodes, n); }
    [[nodiscard]] Value valueAt(std::uint32_t i) const noexcept { return Value(this, i); }

private:
    friend struct detail::DocumentAccess;
    Document() = default;
    void release() noexcept;

    char* _inputMap = nullptr;  // a reader's text arena: an anonymous mapping (NUL sentinel included)
    std::size_t _inputMapBytes = 0;
    std::string _owned;  // input handed over as a string, or a built document's bytes
    char* _base = nullptr;
    std::size_t _size = 0;
    std::size_t _inputSize = 0;
    detail::KeyTable _keys;
    detail::Node* _nodes = nullptr;
    std::size_t _count = 0;
    std::size_t _heads = 0;
    std::size_t _mapBytes = 0;  // 0 when _nodes is not a mapping of ours
};

}  // namespace ov::plist
