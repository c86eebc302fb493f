//===- PlistInternal.h - shared pieces of the readers and the builder ---*- C++ -*-===//
//
// Internal to platform/plist: the node arena (one anonymous mapping sized from an
// upper bound, never reallocated, tail given back), the repeated-key merge of
// dictionaries and the packing of their entries, the hand-over at the end of a read,
// the XML reader's input, and text helpers (UTF-8 checks and escaping, base64, dates).
//
// Owns: a NodeArena owns its mapping until handed to a Document (a borrowing one owns
// nothing). Threads: one reader per instance; a NodeArena may run one prefault thread
// of its own, joined before its mapping is handed over or unmapped; the arenas that
// borrow windows of one mapping write apart, each on its own thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/plist/PlistDocument.h"
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistNode.h"
#include "platform/plist/PlistReader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ov::plist::detail {

/// Nesting limit of both readers (containers inside containers).
inline constexpr std::size_t kMaxDepth = 512;

/// The dates every form can carry: the seconds of years 1 to 9999.
inline constexpr double kFirstDate = -62135596800.0;  // 0001-01-01T00:00:00Z
inline constexpr double kLastDate = 253402300799.0;   // 9999-12-31T23:59:59Z

class NodeArena {
public:
    NodeArena() = default;
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;
    ~NodeArena();

    /// Maps room for `nodes` nodes (in huge pages when large and `huge`); false when the
    /// mapping fails.
    [[nodiscard]] bool reserve(std::size_t nodes, bool huge = true) noexcept;
    [[nodiscard]] std::size_t capacity() const noexcept { return _cap; }
    [[nodiscard]] std::size_t size() const noexcept { return _count; }
    [[nodiscard]] Node* data() noexcept { return _nodes; }
    [[nodiscard]] bool hasRoom(std::size_t n) const noexcept { return _cap - _count >= n; }
    /// Appends n nodes (the caller checked hasRoom) and returns the index of the first.
    std::uint32_t append(const Node* src, std::size_t n) noexcept;
    /// Appends n nodes (the caller checked hasRoom) for the caller to write, from any
    /// thread, before the arena is handed over.
    Node* extend(std::size_t n) noexcept {
        Node* first = _nodes + _count;
        _count += n;
        return first;
    }
    std::uint32_t appendOne(const Node& n) noexcept {
        _nodes[_count] = n;
        return static_cast<std::uint32_t>(_count++);
    }
    /// Appends a container's n children, and its head when it needs one (the caller
    /// checked hasRoom(n + 1)); returns the container's node.
    Node appendContainer(Type t, const Node* children, std::size_t n) noexcept;
    /// Counts heads the caller wrote itself (through extend).
    void addHeads(std::size_t n) noexcept { _heads += n; }
    [[nodiscard]] std::size_t heads() const noexcept { return _heads; }
    /// Faults in the pages of the first `nodes` nodes on a second thread, front to back,
    /// so that the appends do not wait on the kernel zeroing them; contents are left
    /// alone, so it may overlap the appends. The pages of `alongside` (another mapping
    /// the reader fills front to back, valid until stopPrefault) are faulted in turn
    /// with them. Nothing when small or unsupported.
    void prefault(std::size_t nodes, std::span<char> alongside = {}) noexcept;
    /// Stops and joins the prefault thread (if any).
    void stopPrefault() noexcept;
    /// Appends into `whole`'s mapping at indices [first, first + count) only, never
    /// mapping or unmapping: one of the windows that readers on several threads fill at
    /// once. Indices it gives are the mapping's.
    void borrow(NodeArena& whole, std::size_t first, std::size_t count) noexcept {
        _nodes = whole._nodes;
        _count = first;
        _cap = first + count;
        _borrowed = true;
    }
    /// Gives the mapping's unused tail back and moves it into the document, which counts
    /// `held` nodes in it (fewer than its size when windows filled it with gaps between).
    void handTo(Document& doc, std::size_t held = SIZE_MAX) noexcept;

private:
    bool _borrowed = false;
    std::thread _prefaulter;
    std::atomic<bool> _stopPrefault{false};
    Node* _nodes = nullptr;
    std::size_t _cap = 0;
    std::size_t _count = 0;
    std::size_t _heads = 0;
    std::size_t _mapBytes = 0;
};

/// Merges the repeated keys of one dictionary's entries (key node, value node pairs, each
/// key node's `a` its key's number): a later entry's value replaces the earlier one,
/// which keeps its position. Keys are compared by number, through two tables by key
/// number reused across the dictionaries of a read.
class KeyMerger {
public:
    /// keyCount is above every key number of the entries. Returns the number of entries
    /// kept; the kept entries are compacted to the front of `pairs` (2 nodes each).
    std::size_t merge(Node* pairs, std::size_t entries, std::size_t keyCount);
    /// The same for entries already packed (one node each, its key's number in it).
    std::size_t mergeEntries(Node* entries, std::size_t count);

private:
    template <class KeyOf, class Replace>
    bool findRepeats(std::size_t count, std::size_t keyCount, std::size_t room, KeyOf keyOf, Replace replace);
    std::vector<std::uint32_t> _seenIn, _seenAt;  // per key number: last dictionary merged, entry there
    std::uint32_t _dictionaries = 0;
};

/// The node of an integer, real or date: inline when it fits, else its 8 bytes kept
/// where `keepWide(bits)` puts them (it returns their offset).
template <class KeepWide>
Node scalarNode(Type t, std::uint64_t bits, std::uint32_t flags, KeepWide keepWide) {
    Node n;
    if (inlineScalar(t, bits, flags, n)) return n;
    return makeNode(t, keepWide(bits), flags);
}

/// Packs a dictionary's `entries` (key node, value node) pairs, in place, into one node
/// per entry: the value with its key's number (the key node's `a`, below kMaxKeys).
inline void packEntries(Node* pairs, std::size_t entries) {
    for (std::size_t i = 0; i < entries; ++i) pairs[i] = withKey(pairs[2 * i + 1], pairs[2 * i].a);
}

/// A private anonymous mapping of at least `bytes` (rounded up to pages, written
/// back), zero-filled, reserving no swap; with `huge`, huge pages are asked for when it
/// is large. Null on failure.
void* mapAnonymous(std::size_t& bytes, bool huge) noexcept;
void unmapAnonymous(void* p, std::size_t bytes) noexcept;

/// The texts and data of a document being read: one anonymous mapping that grows in
/// place when it fills (offsets, not pointers, name its bytes), with a NUL after what it
/// keeps; its unused tail is given back when it is handed to the document.
class TextArena {
public:
    TextArena() = default;
    TextArena(const TextArena&) = delete;
    TextArena& operator=(const TextArena&) = delete;
    ~TextArena() {
        if (!_borrowed) unmapAnonymous(_text, _mapBytes);
    }

    /// Maps `bytes` at once, for a reader that knows its bound and writes without asking
    /// for room; false when they cannot be had.
    [[nodiscard]] bool reserve(std::size_t bytes, bool huge) noexcept;
    /// Room for n more bytes at end(); false when it cannot be had.
    [[nodiscard]] bool room(std::size_t n) noexcept { return _used + n < _mapBytes || grow(n); }
    [[nodiscard]] char* end() noexcept { return _text + _used; }
    [[nodiscard]] const char* at(std::uint32_t offset) const noexcept { return _text + offset; }
    [[nodiscard]] std::size_t used() const noexcept { return _used; }
    /// Keeps the n bytes written at end() and returns their offset.
    std::uint32_t keep(std::size_t n) noexcept {
        auto offset = static_cast<std::uint32_t>(_used);
        _used += n;
        return offset;
    }
    /// Where a text of at most `bound` bytes is written, room left for its length.
    [[nodiscard]] char* textEnd(std::size_t bound) noexcept { return end() + lengthBytes(bound); }
    /// Keeps the `length` bytes written at textEnd(bound), their length in front, and
    /// returns the offset of the whole (room for lengthBytes(bound) + length checked).
    std::uint32_t keepText(std::size_t length, std::size_t bound) noexcept {
        return keep(frameText(end(), length, bound));
    }
    /// Keeps 8 bytes of a number or date (room checked) and returns their offset.
    std::uint32_t keepWide(std::uint64_t bits) noexcept {
        std::memcpy(end(), &bits, sizeof bits);
        return keep(sizeof bits);
    }
    /// Moves the mapping into doc, read from an input of `inputSize` bytes, which counts
    /// `held` bytes of text in it (fewer than used when writers left gaps between theirs).
    void handTo(Document& doc, std::size_t inputSize, std::size_t held = SIZE_MAX) noexcept;
    /// Writes into `whole`'s mapping from `offset` on, never growing it (its reserve
    /// covers every writer) and never unmapping it.
    void borrow(TextArena& whole, std::size_t offset) noexcept {
        _text = whole._text;
        _mapBytes = whole._mapBytes;
        _used = offset;
        _borrowed = true;
    }
    [[nodiscard]] char* base() noexcept { return _text; }
    /// Keeps the first `used` bytes (the caller moved what it keeps there), a NUL after them.
    void setUsed(std::size_t used) noexcept;

private:
    bool grow(std::size_t n) noexcept;
    bool _borrowed = false;
    char* _text = nullptr;
    std::size_t _mapBytes = 0;
    std::size_t _used = 0;
};

struct DocumentAccess {
    static std::shared_ptr<Document> make();
    /// Takes a mapping made by mapAnonymous holding `size` input bytes and a NUL.
    static void setInputMap(Document& d, char* map, std::size_t mapBytes, std::size_t size);
    static void setInputString(Document& d, std::string&& s);
    static void markBuilt(Document& d);
    static KeyTable& keys(Document& d) { return d._keys; }
    static void setKeys(Document& d, KeyTable&& keys);
    static void setNodes(Document& d, Node* nodes, std::size_t count, std::size_t heads, std::size_t mapBytes);
    /// Takes a mapping made by mapAnonymous holding `used` bytes of text (`held` of them
    /// kept), read from an input of `inputSize` bytes that the document does not keep.
    static void setText(Document& d, char* map, std::size_t mapBytes, std::size_t used, std::size_t held,
                        std::size_t inputSize);
};

/// Where a reader takes its bytes from: a file (read at offsets, never mapped)
/// or a caller's buffer, `size` bytes either way, in pieces of `pieceBytes`.
struct XmlInput {
    int fd = -1;
    std::string_view bytes;  // when fd < 0
    std::size_t size = 0;
    std::size_t pieceBytes = kDefaultPieceBytes;
    /// Reads up to n bytes at offset (short only at the end); -1 with errno set.
    [[nodiscard]] long long readAt(char* out, std::size_t n, std::uint64_t offset) const noexcept;
};

ReadResult readXml(const XmlInput& in);
/// Reads the JSON that writeJson writes, whole.
ReadResult readJson(const XmlInput& in);
/// Reads a binary list ("bplist00" first) from in, in pieces; refused when what a walk of
/// its tree meets passes maxExpandedBytes (see ReadOptions).
ReadResult readBinary(const XmlInput& in, std::uint64_t maxExpandedBytes);

/// Runs a reader made over doc's input: on failure its error and no document, else doc
/// holding the reader's nodes.
template <class Reader>
ReadResult runReader(Reader& reader, std::shared_ptr<Document> doc) {
    ReadResult r;
    if (!reader.run()) {
        r.error = std::move(reader.error());
        return r;
    }
    reader.arena().handTo(*doc);
    r.document = std::move(doc);
    return r;
}

/// Length of the UTF-8 sequence at p (p < end), 0 when it is not valid UTF-8
/// (overlong forms, surrogates and values above U+10FFFF are invalid).
std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end) noexcept;
/// Whether the n-byte UTF-8 sequence at p is U+FFFE or U+FFFF, which XML 1.0 does not
/// allow as characters (n from utf8SequenceLength).
inline bool isXmlNonCharacter(const unsigned char* p, std::size_t n) noexcept {
    return n == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE;
}

/// Appends code point cp as UTF-8 (cp <= 0x10FFFF, not a surrogate).
void appendUtf8(std::string& out, std::uint32_t cp);
std::size_t encodeUtf8(char* out, std::uint32_t cp) noexcept;

/// Appends s for a text format: ASCII controls and the bytes `special(c)` picks go to
/// `escape(out, c)`, valid UTF-8 passes through, and each invalid byte becomes U+FFFD.
/// With kXml, U+FFFE and U+FFFF go to escape as well.
template <bool kXml = false, class IsSpecial, class Escape>
void appendEscapedText(std::string& out, std::string_view s, IsSpecial special, Escape escape) {
    auto* p = reinterpret_cast<const unsigned char*>(s.data());
    auto* end = p + s.size();
    while (p < end) {
        const unsigned char* run = p;
        while (p < end && *p >= 0x20 && *p < 0x80 && !special(*p)) ++p;
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (p == end) break;
        if (*p >= 0x80) {
            std::size_t n = utf8SequenceLength(p, end);
            if (kXml && isXmlNonCharacter(p, n)) escape(out, 0xFFFEu + (p[2] & 1u));
            else if (n) out.append(reinterpret_cast<const char*>(p), n);
            else out.append("\xEF\xBF\xBD");
            p += n ? n : 1;
            continue;
        }
        escape(out, static_cast<unsigned>(*p++));
    }
}

/// What a streaming writer does with its text: hands it to the sink once it holds a
/// piece (no sink: keeps it whole); after a refusal nothing more is written.
struct TextSpill {
    const TextSink* write = nullptr;
    bool failed = false;
    /// True when the writer should stop.
    bool full(std::string& out) {
        if (failed) return true;
        if (!write || out.size() < kTextPieceBytes) return false;
        failed = !(*write)(out);
        out.clear();
        return failed;
    }
};

/// Base64 with white space inside; padding optional. Returns false on a bad character,
/// misplaced padding or a length that cannot be base64; `badAt` is the offending offset.
bool base64DecodedLength(std::string_view text, std::size_t& length, std::size_t& badAt) noexcept;
/// Decodes text already checked by base64DecodedLength; out may alias text's start.
std::size_t base64Decode(std::string_view text, char* out) noexcept;
void appendBase64(std::string& out, std::span<const std::byte> data, std::size_t lineLength,
                  std::string_view linePrefix);

/// "YYYY-MM-DDTHH:MM:SSZ" to seconds since 1970; false when malformed or out of range.
bool parseDate(std::string_view text, double& seconds) noexcept;
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) noexcept;
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) noexcept;

}  // namespace ov::plist::detail
