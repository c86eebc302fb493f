//===- PlistDocument.h - one immutable property-list document ---*- C++ -*-===//
//
// A Document is the unit of ownership of a property list: its bytes (the input, with
// strings unescaped in place, plus a side arena for text that had to be converted) and
// one array of compact nodes, mapped once and never reallocated.
//
// Owns: its bytes and its nodes. Threads: immutable once made; any number of readers.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/plist/PlistNode.h"
#include "platform/plist/PlistValue.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace ov::plist {

namespace detail {
struct DocumentAccess;
}

class Document : public std::enable_shared_from_this<Document> {
public:
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document();

    [[nodiscard]] Value root() const noexcept { return Value(this, 0); }
    [[nodiscard]] std::size_t nodeCount() const noexcept { return _count; }
    [[nodiscard]] std::size_t nodeBytes() const noexcept { return _count * sizeof(detail::Node); }
    /// Size of the bytes the document was read from (0 for a built document).
    [[nodiscard]] std::size_t inputBytes() const noexcept { return _inputSize; }
    /// Bytes held for text and data: the input buffer plus the side arena.
    [[nodiscard]] std::size_t arenaBytes() const noexcept { return _size + _side.size(); }

    // For the value views of this layer.
    [[nodiscard]] const detail::Node& node(std::uint32_t i) const noexcept { return _nodes[i]; }
    [[nodiscard]] std::string_view bytes(const detail::Node& n) const noexcept {
        const char* base = (n.word & detail::kSideArena) ? _side.data() : _base;
        return {base + n.a, n.b};
    }
    [[nodiscard]] Value valueAt(std::uint32_t i) const noexcept { return Value(this, i); }

private:
    friend struct detail::DocumentAccess;
    Document() = default;
    void release() noexcept;

    char* _inputMap = nullptr;  // input read from a file: an anonymous mapping (NUL sentinel included)
    std::size_t _inputMapBytes = 0;
    std::string _owned;         // input handed over as a string, or a built document's bytes
    char* _base = nullptr;
    std::size_t _size = 0;
    std::size_t _inputSize = 0;
    std::string _side;
    detail::Node* _nodes = nullptr;
    std::size_t _count = 0;
    std::size_t _mapBytes = 0;  // 0 when _nodes is not a mapping of ours
};

}  // namespace ov::plist
