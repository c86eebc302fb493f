//===- PlistBinaryReader.cpp - the binary ("bplist00") property-list reader ---*- C++ -*-===//
//
// Every offset, count and reference is checked against the file before it is used.
// Objects may be shared in a binary list (writers share equal strings, and some share a
// container reached twice): each object is read once and held once, a shared container
// as one run of nodes that every reference to it names, so that the document stays in
// proportion to its input whatever the sharing. What a walk of the tree meets (every
// string, key and data value as often as it is reached, 12 bytes per value) is counted
// as well, and bounded by the read's limit, as an XML reader refuses entities that
// expand: a consumer that writes or copies the tree expands it. The input is read in
// pieces and what the document keeps is copied out of them.
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistInternal.h"
#include "platform/plist/PlistReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace ov::plist::detail {
namespace {

constexpr double kEpoch2001 = 978307200.0;

// Offsets point anywhere, but writers put objects in about the order a depth-first read
// meets them: a few pieces stream the offset table and the containers being read with
// their values. A shared object met again lies anywhere behind: it is read through a
// small piece of its own, so that a jump back costs one short read, not a piece.
constexpr std::size_t kPieceSlots = 12;
constexpr std::size_t kSmallSlots = 16;
constexpr std::size_t kSmallPieceBytes = 4096;

/// The input seen through a few reused pieces, each read whole on a miss.
class PieceCache {
public:
    PieceCache(const XmlInput& in, std::size_t pieceBytes)
        : _in(in), _piece(std::max<std::size_t>(pieceBytes, 1)), _smallPiece(std::min(_piece, kSmallPieceBytes)) {}

    /// The n bytes at offset (within the input), valid until the next call. What cannot
    /// be read reads as zeros, and failure() says why. `hint` is the slot that served the
    /// caller's last read, so that reads of one stream find their piece at once.
    const unsigned char* at(std::uint64_t offset, std::size_t n, std::size_t& hint) {
        Slot& s = _slots[hint];
        if (offset - s.start < s.length && n <= s.length - (offset - s.start))
            return s.bytes.get() + (offset - s.start);
        return find(offset, n, hint);
    }
    const unsigned char* at(std::uint64_t offset, std::size_t n) { return at(offset, n, _last); }
    /// Copies the n bytes at offset to out; a run longer than a piece is read straight there.
    void copy(std::uint64_t offset, std::size_t n, char* out) {
        if (n > _piece) {
            fetch(out, n, offset);
            return;
        }
        std::memcpy(out, at(offset, n), n);
    }
    [[nodiscard]] const std::string& failure() const noexcept { return _failure; }

private:
    struct Slot {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t capacity = 0, length = 0;
        std::uint64_t start = 0, used = 0;
    };
    const unsigned char* find(std::uint64_t offset, std::size_t n, std::size_t& hint);
    void fetch(char* out, std::size_t n, std::uint64_t offset);

    const XmlInput& _in;
    const std::size_t _piece;
    const std::size_t _smallPiece;
    std::array<Slot, kPieceSlots + kSmallSlots> _slots;  // the streams' first
    std::size_t _last = 0;
    std::uint64_t _clock = 0;
    std::string _failure;
};

const unsigned char* PieceCache::find(std::uint64_t offset, std::size_t n, std::size_t& hint) {
    bool streaming = false;
    for (std::size_t i = 0; i < _slots.size(); ++i) {
        Slot& s = _slots[i];
        if (offset - s.start < s.length && n <= s.length - (offset - s.start)) {
            s.used = ++_clock;
            hint = i;
            return s.bytes.get() + (offset - s.start);
        }
        streaming = streaming || (s.length && offset - (s.start + s.length) < _smallPiece);
    }
    // A read that runs on from a piece is a stream and gets a whole piece; any other is a
    // jump and gets a small one.
    const std::size_t first = streaming ? 0 : kPieceSlots;
    const std::size_t last = streaming ? kPieceSlots : _slots.size();
    const std::size_t piece = streaming ? _piece : _smallPiece;
    std::size_t victim = first;
    for (std::size_t i = first; i < last; ++i)
        if (_slots[i].used < _slots[victim].used) victim = i;
    // Pieces are aligned, so that a walk back and forth over a region reads it once.
    Slot& s = _slots[victim];
    const std::uint64_t start = offset - offset % piece;
    const std::uint64_t end = std::min<std::uint64_t>(std::max<std::uint64_t>(start + piece, offset + n), _in.size);
    const auto length = static_cast<std::size_t>(end - start);
    if (length > s.capacity || (s.capacity > piece && length <= piece)) {
        s.bytes.reset();  // a run longer than a piece is not kept once it is done with
        s.bytes = std::make_unique_for_overwrite<unsigned char[]>(length);
        s.capacity = length;
    }
    fetch(reinterpret_cast<char*>(s.bytes.get()), length, start);
    s.start = start;
    s.length = length;
    s.used = ++_clock;
    hint = victim;
    return s.bytes.get() + (offset - start);
}

void PieceCache::fetch(char* out, std::size_t n, std::uint64_t offset) {
    long long got = _in.readAt(out, n, offset);
    if (got == static_cast<long long>(n)) return;
    if (_failure.empty()) _failure = got < 0 ? std::strerror(errno) : "the file was shortened while it was read";
    std::memset(out + std::max(got, 0ll), 0, n - static_cast<std::size_t>(std::max(got, 0ll)));
}

/// A string or data object once read: where its text lies (read as a value), the key it
/// was interned as (read as a key).
struct ReadText {
    std::uint32_t offset, length;
    std::uint32_t key;  // key number + 1; 0: not read as a key yet
    Type type;
    bool kept;  // read as a value: offset and length hold
};

/// A container once read: its node (its run), what a walk of it meets, itself included,
/// and how deep its containers go below it (1 for one without any).
struct ReadContainer {
    Node value;
    std::uint32_t height;
    std::uint64_t met;
};

/// n zeroed T by number, in an anonymous mapping: only the pages used cost memory, and
/// nothing moves as it fills; next() hands out numbers in order.
template <class T>
class ReadTable {
public:
    ReadTable() = default;
    ReadTable(const ReadTable&) = delete;
    ReadTable& operator=(const ReadTable&) = delete;
    ~ReadTable() { unmapAnonymous(_items, _bytes); }
    [[nodiscard]] bool reserve(std::uint64_t n) noexcept {
        _bytes = static_cast<std::size_t>(std::max<std::uint64_t>(n, 1) * sizeof(T));
        _items = static_cast<T*>(mapAnonymous(_bytes, true));
        return _items != nullptr;
    }
    /// The number of the next item.
    [[nodiscard]] std::uint32_t next() noexcept { return _count++; }
    T& operator[](std::uint64_t i) noexcept { return _items[i]; }

private:
    T* _items = nullptr;
    std::size_t _bytes = 0;
    std::uint32_t _count = 0;
};

// By object number: 0 unread, kOnPath while a container is being read, a container's
// number with kContainer, else a text's number + 1.
constexpr std::uint32_t kOnPath = UINT32_MAX;
constexpr std::uint32_t kContainer = std::uint32_t{1} << 31;
// What a walk counts per value met, besides its text.
constexpr std::uint64_t kValueBytes = kWalkValueBytes;

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) noexcept { return a + b < a ? UINT64_MAX : a + b; }


class BinaryReader {
public:
    BinaryReader(const XmlInput& in, std::uint64_t maxExpanded)
        : _pieces(in, in.pieceBytes), _size(in.size), _maxExpanded(maxExpanded) {}
    bool run();
    ReadError& error() { return _err; }
    /// Moves the texts, keys and nodes into doc.
    void handTo(Document& doc) noexcept {
        _text.handTo(doc, _size);
        DocumentAccess::setKeys(doc, std::move(_keys));
        _arena.handTo(doc);
    }

private:
    bool fail(ReadErrorCode code, std::uint64_t at, std::string msg) {
        _err.code = code;
        _err.message = std::move(msg);
        _err.byteOffset = at;
        _err.binary = true;
        return false;
    }
    std::uint64_t be(std::uint64_t at, unsigned n, std::size_t& hint) {
        const unsigned char* p = _pieces.at(at, n, hint);
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i) v = v << 8 | p[i];
        return v;
    }
    std::uint64_t be(std::uint64_t at, unsigned n) { return be(at, n, _objectHint); }
    unsigned byte(std::uint64_t at) { return *_pieces.at(at, 1, _objectHint); }
    bool readObjects();
    bool objectOffset(std::uint64_t idx, std::uint64_t& off);
    bool count(std::uint64_t at, unsigned lo, std::uint64_t& n, std::uint64_t& body);
    bool ref(std::uint64_t at, std::uint64_t& idx);
    /// The value (or key) that object idx gives; what a walk of it meets is added to _met,
    /// and _height is left at its containers' height (0 for a scalar).
    bool object(std::uint64_t idx, std::uint64_t refAt, std::size_t depth, bool key, Node& out);
    bool container(std::uint64_t idx, std::uint64_t o, bool dictionary, unsigned lo, std::size_t depth, Node& out);
    /// An object read before, when it was: its node again, and what it meets again.
    bool reuse(std::uint64_t idx, std::uint64_t refAt, std::size_t depth, bool key, Node& out, bool& done);
    bool bytes(std::uint64_t idx, Type type, std::uint64_t body, std::uint64_t n, bool key, Node& out);
    bool utf16(std::uint64_t idx, std::uint64_t body, std::uint64_t units, bool key, Node& out);
    /// The text of at most `bound` bytes just written at the text arena's textEnd(bound).
    void keepText(std::uint64_t idx, Type type, std::size_t length, std::size_t bound, bool key, Node& out);
    /// An integer, real or date: inline, or its 8 bytes kept.
    bool scalar(Type t, std::uint64_t bits, std::uint32_t flags, std::uint64_t at, Node& out);
    ReadText& recordText(std::uint64_t idx) {
        const std::uint32_t n = _texts.next();
        _state[idx] = n + 1;
        return _texts[n];
    }
    void meet(std::uint64_t bytes) noexcept { _met = saturatingAdd(_met, bytes); }
    bool withinLimit(std::uint64_t at) {
        if (_met <= _maxExpanded) return true;
        return fail(ReadErrorCode::ExpandsTooFar, at,
                    "shared objects expand to more than " + std::to_string(_maxExpanded) + " bytes");
    }
    bool textTooLarge(std::uint64_t at) { return fail(ReadErrorCode::TooLarge, at, "converted text too large"); }

    PieceCache _pieces;
    std::size_t _tableHint = 0, _refHint = 0, _objectHint = 0;  // the offset table, references, objects
    std::size_t _size;
    unsigned _offSize = 0, _refSize = 0;
    std::uint64_t _objects = 0, _top = 0, _table = 0;
    std::uint64_t _met = 0;
    const std::uint64_t _maxExpanded;
    std::uint32_t _height = 0;
    ReadTable<std::uint32_t> _state;
    ReadTable<ReadText> _texts;
    ReadTable<ReadContainer> _containers;
    std::vector<Node> _stack;
    KeyMerger _merger;
    TextArena _text;
    KeyTable _keys;
    NodeArena _arena;
    ReadError _err;
};

bool BinaryReader::objectOffset(std::uint64_t idx, std::uint64_t& off) {
    std::uint64_t at = _table + idx * _offSize;
    off = be(at, _offSize, _tableHint);
    if (off < 8 || off >= _table) return fail(ReadErrorCode::BadBinary, at, "object offset out of range");
    return true;
}

// The count of a data, string or container object: in the marker's low nibble, or
// as an integer object after it.
bool BinaryReader::count(std::uint64_t at, unsigned lo, std::uint64_t& n, std::uint64_t& body) {
    if (lo != 0xF) {
        n = lo;
        body = at + 1;
        return true;
    }
    if (at + 2 > _table) return fail(ReadErrorCode::BadBinary, at, "object runs past the object table");
    unsigned m = byte(at + 1);
    if ((m >> 4) != 0x1 || (m & 0xF) > 3) return fail(ReadErrorCode::BadBinary, at + 1, "bad count");
    unsigned w = 1u << (m & 0xF);
    if (at + 2 + w > _table) return fail(ReadErrorCode::BadBinary, at, "object runs past the object table");
    n = be(at + 2, w);
    body = at + 2 + w;
    return true;
}

bool BinaryReader::ref(std::uint64_t at, std::uint64_t& idx) {
    idx = be(at, _refSize, _refHint);
    if (idx >= _objects) return fail(ReadErrorCode::BadBinary, at, "object reference out of range");
    return true;
}

// The text just written at the text arena's end is kept, or interned when it is a key.
void BinaryReader::keepText(std::uint64_t idx, Type type, std::size_t length, std::size_t bound, bool key, Node& out) {
    ReadText& r = recordText(idx);
    r.length = static_cast<std::uint32_t>(length);
    r.type = type;
    if (key) {
        // A full key table gives kMaxKeys, refused where the dictionary is packed.
        const std::uint32_t id = _keys.intern(std::string_view(_text.textEnd(bound), length));
        r.key = id + 1;
        out = makeNode(Type::String, id);
        meet(length);
        return;
    }
    r.offset = _text.keepText(length, bound);
    r.kept = true;
    out = makeNode(type, r.offset);
    meet(kValueBytes + length);
}

bool BinaryReader::scalar(Type t, std::uint64_t bits, std::uint32_t flags, std::uint64_t at, Node& out) {
    meet(kValueBytes);
    if (inlineScalar(t, bits, flags, out)) return true;
    if (_text.used() + sizeof bits > 0xFFFFFFF0u) return textTooLarge(at);
    if (!_text.room(sizeof bits)) return fail(ReadErrorCode::OutOfMemory, 0, "out of memory");
    out = makeNode(t, _text.keepWide(bits), flags);
    return true;
}

bool BinaryReader::reuse(std::uint64_t idx, std::uint64_t refAt, std::size_t depth, bool key, Node& out, bool& done) {
    const std::uint32_t state = _state[idx];
    done = state != 0;
    if (!done) return true;
    if (state == kOnPath) return fail(ReadErrorCode::BinaryCycle, refAt, "object references loop");
    if (state & kContainer) {
        const ReadContainer& c = _containers[state & ~kContainer];
        out = c.value;  // as a key, refused by the dictionary
        // Its containers lie below this depth now, not where it was read first.
        if (depth + c.height > kMaxDepth)
            return fail(ReadErrorCode::TooDeep, refAt, "nesting deeper than " + std::to_string(kMaxDepth));
        _height = c.height;
        meet(c.met);
        return withinLimit(refAt);
    }
    ReadText& r = _texts[state - 1];
    if (key && r.type == Type::String) {
        if (!r.key) r.key = _keys.intern(textAt(_text.at(r.offset))) + 1;
        out = makeNode(Type::String, r.key - 1);
        meet(r.length);
        return withinLimit(refAt);
    }
    if (!r.kept) {  // a key before: its text is the key table's
        if (r.key - 1 >= kMaxKeys)
            return fail(ReadErrorCode::TooLarge, refAt, "more distinct keys than a document can number");
        const std::string_view k = _keys.text(r.key - 1);
        if (_text.used() + k.size() > 0xFFFFFFF0u) return textTooLarge(refAt);
        if (!_text.room(k.size() + kMaxLengthBytes)) return fail(ReadErrorCode::OutOfMemory, 0, "out of memory");
        std::memcpy(_text.textEnd(k.size()), k.data(), k.size());
        r.offset = _text.keepText(k.size(), k.size());
        r.kept = true;
    }
    out = makeNode(r.type, r.offset);
    meet(kValueBytes + r.length);
    return withinLimit(refAt);
}

// ASCII strings and data are copied as they stand; a key goes to the key table instead.
bool BinaryReader::bytes(std::uint64_t idx, Type type, std::uint64_t body, std::uint64_t n, bool key, Node& out) {
    key = key && type == Type::String;
    if (_text.used() + n > 0xFFFFFFF0u) return textTooLarge(body);
    if (!_text.room(n + kMaxLengthBytes)) return fail(ReadErrorCode::OutOfMemory, 0, "out of memory");
    char* to = _text.textEnd(n);
    _pieces.copy(body, n, to);
    if (type == Type::String) {
        const auto* u = reinterpret_cast<const unsigned char*>(to);
        for (std::uint64_t i = 0; i < n; ++i)
            if (u[i] >= 0x80) return fail(ReadErrorCode::BadBinary, body + i, "non-ASCII byte in an ASCII string");
    }
    keepText(idx, type, n, n, key, out);
    return true;
}

bool BinaryReader::utf16(std::uint64_t idx, std::uint64_t body, std::uint64_t units, bool key, Node& out) {
    if (_text.used() + units * 3 > 0xFFFFFFF0u) return textTooLarge(body);
    if (!_text.room(units * 3 + kMaxLengthBytes)) return fail(ReadErrorCode::OutOfMemory, 0, "out of memory");
    const unsigned char* in = _pieces.at(body, units * 2);
    char* to = _text.textEnd(units * 3);
    std::size_t len = 0;
    for (std::uint64_t i = 0; i < units; ++i) {
        std::uint32_t u = static_cast<std::uint32_t>(in[2 * i] << 8 | in[2 * i + 1]);
        if (u >= 0xD800 && u <= 0xDBFF) {
            std::uint32_t l = i + 1 < units ? static_cast<std::uint32_t>(in[2 * i + 2] << 8 | in[2 * i + 3]) : 0;
            if (l < 0xDC00 || l > 0xDFFF)
                return fail(ReadErrorCode::BadUtf8, body + 2 * i, "unpaired surrogate in UTF-16 string");
            u = 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return fail(ReadErrorCode::BadUtf8, body + 2 * i, "unpaired surrogate in UTF-16 string");
        }
        len += encodeUtf8(to + len, u);
    }
    keepText(idx, Type::String, len, units * 3, key, out);
    return true;
}

bool BinaryReader::container(std::uint64_t idx, std::uint64_t o, bool dictionary, unsigned lo, std::size_t depth,
                             Node& out) {
    std::uint64_t n, body;
    if (!count(o, lo, n, body)) return false;
    std::uint64_t refs = dictionary ? 2 * n : n;
    if (n > _table || body > _table || refs * _refSize > _table - body)
        return fail(ReadErrorCode::BadBinary, o, "object runs past the object table");
    if (depth >= kMaxDepth) return fail(ReadErrorCode::TooDeep, o, "nesting deeper than " + std::to_string(kMaxDepth));
    _state[idx] = kOnPath;
    const std::uint64_t metBefore = _met;
    std::uint32_t height = 0;
    std::size_t base = _stack.size();
    for (std::uint64_t i = 0; i < n; ++i) {
        Node child;
        if (dictionary) {
            std::uint64_t kAt = body + i * _refSize, k;
            if (!ref(kAt, k) || !object(k, kAt, depth + 1, true, child)) return false;
            if (nodeType(child) != Type::String)
                return fail(ReadErrorCode::BadBinary, kAt, "dictionary key is not a string");
            _stack.push_back(child);
            std::uint64_t vAt = body + (n + i) * _refSize, v;
            if (!ref(vAt, v) || !object(v, vAt, depth + 1, false, child)) return false;
        } else {
            std::uint64_t at = body + i * _refSize, v;
            if (!ref(at, v) || !object(v, at, depth + 1, false, child)) return false;
        }
        height = std::max(height, _height);
        _stack.push_back(child);
    }
    std::size_t count = _stack.size() - base, entries = count;
    if (dictionary) {
        entries = count / 2;
        Node* kids = _stack.data() + base;
        // A key node holds its key's number.
        for (std::size_t i = 0; i < entries; ++i)
            if (kids[2 * i].a >= kMaxKeys)
                return fail(ReadErrorCode::TooLarge, o, "more distinct keys than a document can number");
        entries = _merger.merge(kids, entries, _keys.size());
        packEntries(kids, entries);
        count = entries;
    }
    // A node per reference, each container's once: never more than the file's references.
    if (!_arena.hasRoom(count + 1)) return fail(ReadErrorCode::TooLarge, o, "more values than a document can hold");
    out = _arena.appendContainer(dictionary ? Type::Dictionary : Type::Array, _stack.data() + base, count);
    _stack.resize(base);
    meet(kValueBytes);
    const std::uint32_t number = _containers.next();
    _state[idx] = number | kContainer;
    _containers[number] = {out, _height = height + 1, _met == UINT64_MAX ? UINT64_MAX : _met - metBefore};
    return withinLimit(o);
}

bool BinaryReader::object(std::uint64_t idx, std::uint64_t refAt, std::size_t depth, bool key, Node& out) {
    _height = 0;
    bool done = false;
    if (!reuse(idx, refAt, depth, key, out, done)) return false;
    if (done) return true;
    std::uint64_t o;
    if (!objectOffset(idx, o)) return false;
    unsigned marker = byte(o), hi = marker >> 4, lo = marker & 0xF;
    auto fits = [&](std::uint64_t from, std::uint64_t n) { return from <= _table && n <= _table - from; };

    switch (hi) {
    case 0x0:
        if (lo == 0x8 || lo == 0x9) {
            out = makeNode(Type::Boolean, lo == 0x9);
            meet(kValueBytes);
            return true;
        }
        if (lo == 0x0) return fail(ReadErrorCode::BadBinary, o, "null objects are not supported");
        return fail(ReadErrorCode::BadBinary, o, "unknown object type");
    case 0x1: {
        if (lo > 4) return fail(ReadErrorCode::BadBinary, o, "bad integer size");
        unsigned n = 1u << lo;
        if (!fits(o + 1, n)) return fail(ReadErrorCode::BadBinary, o, "object runs past the object table");
        // 1, 2 and 4 bytes are unsigned, 8 bytes signed.
        if (n <= 8) return scalar(Type::Integer, be(o + 1, n), 0, o, out);
        std::uint64_t high = be(o + 1, 8), low = be(o + 9, 8);
        if (high == 0)
            return scalar(Type::Integer, low, low > static_cast<std::uint64_t>(INT64_MAX) ? kBigUnsigned : 0, o, out);
        if (high == UINT64_MAX && low > static_cast<std::uint64_t>(INT64_MAX))
            return scalar(Type::Integer, low, 0, o, out);
        return fail(ReadErrorCode::BadNumber, o, "integer out of 64-bit range");
    }
    case 0x2: {
        if (lo != 2 && lo != 3) return fail(ReadErrorCode::BadBinary, o, "bad real size");
        unsigned n = 1u << lo;
        if (!fits(o + 1, n)) return fail(ReadErrorCode::BadBinary, o, "object runs past the object table");
        double d;
        if (n == 4) {
            auto bits = static_cast<std::uint32_t>(be(o + 1, 4));
            float f;
            std::memcpy(&f, &bits, 4);
            d = f;
        } else {
            d = bitsDouble(be(o + 1, 8));
        }
        return scalar(Type::Real, doubleBits(d), 0, o, out);
    }
    case 0x3: {
        if (lo != 3) return fail(ReadErrorCode::BadBinary, o, "bad date size");
        if (!fits(o + 1, 8)) return fail(ReadErrorCode::BadBinary, o, "object runs past the object table");
        // A date is read as the XML form can write it: a second of years 1 to 9999.
        const double seconds = bitsDouble(be(o + 1, 8)) + kEpoch2001;
        if (!(seconds >= kFirstDate && seconds < kLastDate + 1))
            return fail(ReadErrorCode::BadDate, o,
                        std::isnan(seconds) ? "date is not a number" : "date outside the years 1 to 9999");
        return scalar(Type::Date, doubleBits(seconds), 0, o, out);
    }
    case 0x4:
    case 0x5:
    case 0x6: {
        std::uint64_t n, body;
        if (!count(o, lo, n, body)) return false;
        std::uint64_t bytes = hi == 0x6 ? n * 2 : n;
        if ((hi == 0x6 && n > _table) || !fits(body, bytes))
            return fail(ReadErrorCode::BadBinary, o, "object runs past the object table");
        if (hi == 0x6) return utf16(idx, body, n, key, out);
        return this->bytes(idx, hi == 0x4 ? Type::Data : Type::String, body, n, key, out);
    }
    case 0xA:
    case 0xD: return container(idx, o, hi == 0xD, lo, depth, out);
    case 0x8: return fail(ReadErrorCode::BadBinary, o, "UID objects are not supported");
    case 0xC: return fail(ReadErrorCode::BadBinary, o, "set objects are not supported");
    default: return fail(ReadErrorCode::BadBinary, o, "unknown object type");
    }
}

bool BinaryReader::readObjects() {
    if (_size < 8 || std::memcmp(_pieces.at(0, 8), "bplist00", 8) != 0) {
        if (_size >= 8) return fail(ReadErrorCode::BadBinary, 6, "unsupported binary property list version");
        return fail(ReadErrorCode::Truncated, _size, "input ends inside the header");
    }
    if (_size < 8 + 32 + 1) return fail(ReadErrorCode::Truncated, _size, "input too short for a binary property list");
    std::uint64_t t = _size - 32;
    _offSize = byte(t + 6);
    _refSize = byte(t + 7);
    _objects = be(t + 8, 8);
    _top = be(t + 16, 8);
    _table = be(t + 24, 8);
    if (_offSize < 1 || _offSize > 8) return fail(ReadErrorCode::BadBinary, t + 6, "bad offset size");
    if (_refSize < 1 || _refSize > 8) return fail(ReadErrorCode::BadBinary, t + 7, "bad reference size");
    if (_objects == 0) return fail(ReadErrorCode::BadBinary, t + 8, "no objects");
    if (_top >= _objects) return fail(ReadErrorCode::BadBinary, t + 16, "top object out of range");
    if (_table < 9 || _table > t) return fail(ReadErrorCode::BadBinary, t + 24, "offset table out of range");
    if (_objects > (t - _table) / _offSize)
        return fail(ReadErrorCode::BadBinary, t + 8, "object count exceeds the offset table");
    // Each object is read once, every text and container remembered by its number.
    if (!_state.reserve(_objects) || !_texts.reserve(_objects) || !_containers.reserve(_objects))
        return fail(ReadErrorCode::OutOfMemory, 0, "out of memory");
    // A node per reference and the root: fewer than the file's bytes.
    std::size_t cap = _size + 64;
    if (cap > 0xFFFFFFF0u) cap = 0xFFFFFFF0u;
    if (!_arena.reserve(cap)) return fail(ReadErrorCode::OutOfMemory, 0, "out of memory");
    _arena.appendOne(Node{});
    Node root;
    if (!object(_top, t + 16, 0, false, root)) return false;
    _arena.data()[0] = root;
    return true;
}

bool BinaryReader::run() {
    const bool read = readObjects();
    // What could not be read was read as zeros: whatever came of it, the error is the read's.
    if (!_pieces.failure().empty()) {
        _err = ReadError{};
        return fail(ReadErrorCode::Io, 0, _pieces.failure());
    }
    return read;
}

}  // namespace

ReadResult readBinary(const XmlInput& in, std::uint64_t maxExpandedBytes) {
    BinaryReader reader(in, maxExpandedBytes);
    ReadResult r;
    if (!reader.run()) {
        r.error = std::move(reader.error());
        return r;
    }
    auto doc = DocumentAccess::make();
    reader.handTo(*doc);
    r.document = std::move(doc);
    return r;
}

}  // namespace ov::plist::detail
