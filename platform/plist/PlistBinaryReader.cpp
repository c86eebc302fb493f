//===- PlistBinaryReader.cpp - the binary ("bplist00") property-list reader ---*- C++ -*-===//
//
// Every offset, count and reference is checked against the file before it is used.
// Objects may be shared in a binary list; they are expanded into the tree. A string
// shared a thousand times is one text in the document, but a thousand texts to whoever
// reads the tree (a name copied per group, a JSON text per value): so what the tree
// expands to, its nodes and the bytes of every string and data value as often as it is
// reached, is bounded in proportion to the input, as an XML reader refuses entities that
// expand. The input is read in pieces and what the document keeps is copied out of them.
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistInternal.h"
#include "platform/plist/PlistReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace ov::plist::detail {
namespace {

constexpr double kEpoch2001 = 978307200.0;

// The XML form of a list is a few times its binary form; a hundred times the input is no
// library's, and the cap keeps a large input from being multiplied at all.
constexpr std::uint64_t kMaxExpansionPerInputByte = 64;
constexpr std::uint64_t kMaxExpandedBytes = std::uint64_t{4} << 30;

// Offsets point anywhere, but writers put objects in about the order a depth-first read
// meets them: a few pieces stream the offset table and the containers being read with
// their values. A shared object met again lies anywhere behind: it is read through a
// small piece of its own, so that a jump back costs one short read, not a piece.
constexpr std::size_t kPieceSlots = 12;
constexpr std::size_t kSmallSlots = 16;
constexpr std::size_t kSmallPieceBytes = 4096;
// A library shares a few dozen keys and some tens of thousands of values (artists,
// albums, genres) across its tracks.
constexpr std::size_t kInternedSlots = 1024;
constexpr std::size_t kCopiedSlots = std::size_t{1} << 18;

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

/// What string and data objects were copied to, by object number, the most recent in
/// each slot: a shared object (a kind, an artist, a key) is read and copied once while it
/// is in use, wherever in the file it lies. Object numbers fit 32 bits, as offsets do.
template <class Entry>
class ObjectMemo {
public:
    /// Room for up to `most` objects (a power of two), no more than a list of `objects` needs.
    void reserve(std::uint64_t objects, std::size_t most) {
        std::size_t n = 1;
        while (n < most && n < objects) n <<= 1;
        _entries.assign(n, Entry{});
        _mask = n - 1;
    }
    const Entry* find(std::uint64_t object) const noexcept {
        const Entry& e = _entries[object & _mask];
        return e.object == object + 1 ? &e : nullptr;
    }
    Entry& slot(std::uint64_t object) noexcept {
        Entry& e = _entries[object & _mask];
        e.object = static_cast<std::uint32_t>(object + 1);
        return e;
    }

private:
    std::vector<Entry> _entries = std::vector<Entry>(1);
    std::size_t _mask = 0;
};

// `at` is where a read of the object counts its bytes against the expansion bound.
struct CopiedText {
    std::uint32_t object = 0;  // object number + 1; 0 is none
    std::uint32_t offset = 0, length = 0, at = 0;
    Type type = Type::String;
};

struct InternedKey {
    std::uint32_t object = 0;
    std::uint32_t key = 0, length = 0, at = 0;
};

enum : std::uint8_t { kOnPath = 1 };

class BinaryReader {
public:
    explicit BinaryReader(const XmlInput& in) : _pieces(in, in.pieceBytes), _size(in.size) {}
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
    bool object(std::uint64_t idx, std::uint64_t refAt, std::size_t depth, bool key, Node& out);
    bool bytes(std::uint64_t idx, Type type, std::uint64_t at, std::uint64_t body, std::uint64_t n, bool key,
               Node& out);
    bool utf16(std::uint64_t idx, std::uint64_t body, std::uint64_t units, bool key, Node& out);
    void remember(std::uint64_t idx, Type type, std::size_t length, std::uint64_t at, bool key, Node& out);
    bool remembered(std::uint64_t idx, bool key, Node& out);
    bool expand(std::uint64_t bytes, std::uint64_t at) {
        _expanded += bytes;
        if (_expanded <= _maxExpanded) return true;
        return fail(ReadErrorCode::TooLarge, at,
                    "shared objects expand to more than " + std::to_string(_maxExpanded) + " bytes of values");
    }
    bool textTooLarge(std::uint64_t at) { return fail(ReadErrorCode::TooLarge, at, "converted text too large"); }

    PieceCache _pieces;
    std::size_t _tableHint = 0, _refHint = 0, _objectHint = 0;  // the offset table, references, objects
    std::size_t _size;
    unsigned _offSize = 0, _refSize = 0;
    std::uint64_t _objects = 0, _top = 0, _table = 0;
    std::uint64_t _expanded = 0, _maxExpanded = 0;
    std::vector<std::uint8_t> _state;
    ObjectMemo<CopiedText> _copied;
    ObjectMemo<InternedKey> _interned;
    std::uint64_t _rememberedAt = 0, _rememberedLength = 0;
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
void BinaryReader::remember(std::uint64_t idx, Type type, std::size_t length, std::uint64_t at, bool key, Node& out) {
    if (key) {
        // A full key table leaves kMaxKeys here, refused where the dictionary is packed.
        std::uint32_t id = _keys.intern(std::string_view(_text.end(), length));
        if (id < kMaxKeys)
            _interned.slot(idx) = {static_cast<std::uint32_t>(idx + 1), id, static_cast<std::uint32_t>(length),
                                   static_cast<std::uint32_t>(at)};
        out = makeSpan(Type::String, id, 0);
        return;
    }
    CopiedText& c = _copied.slot(idx);
    c.offset = _text.keep(length);
    c.length = static_cast<std::uint32_t>(length);
    c.at = static_cast<std::uint32_t>(at);
    c.type = type;
    out = makeSpan(type, c.offset, c.length);
}

// A string or data object met before is not read again: only what it adds to the
// expansion counts, where a read of it would count it.
bool BinaryReader::remembered(std::uint64_t idx, bool key, Node& out) {
    if (key) {
        const InternedKey* k = _interned.find(idx);
        if (!k) return false;
        out = makeSpan(Type::String, k->key, 0);
        _rememberedAt = k->at;
        _rememberedLength = k->length;
        return true;
    }
    const CopiedText* c = _copied.find(idx);
    if (!c) return false;
    out = makeSpan(c->type, c->offset, c->length);
    _rememberedAt = c->at;
    _rememberedLength = c->length;
    return true;
}

// ASCII strings and data are copied as they stand; a key goes to the key table instead.
bool BinaryReader::bytes(std::uint64_t idx, Type type, std::uint64_t at, std::uint64_t body, std::uint64_t n, bool key,
                         Node& out) {
    key = key && type == Type::String;
    if (_text.used() + n > 0xFFFFFFF0u) return textTooLarge(body);
    if (!_text.room(n)) return fail(ReadErrorCode::OutOfMemory, 0, "out of memory");
    char* to = _text.end();
    _pieces.copy(body, n, to);
    if (type == Type::String) {
        const auto* u = reinterpret_cast<const unsigned char*>(to);
        for (std::uint64_t i = 0; i < n; ++i)
            if (u[i] >= 0x80) return fail(ReadErrorCode::BadBinary, body + i, "non-ASCII byte in an ASCII string");
    }
    remember(idx, type, n, at, key, out);
    return true;
}

bool BinaryReader::utf16(std::uint64_t idx, std::uint64_t body, std::uint64_t units, bool key, Node& out) {
    if (_text.used() + units * 3 > 0xFFFFFFF0u) return textTooLarge(body);
    if (!_text.room(units * 3)) return fail(ReadErrorCode::OutOfMemory, 0, "out of memory");
    const unsigned char* in = _pieces.at(body, units * 2);
    char* to = _text.end();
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
    remember(idx, Type::String, len, body, key, out);
    return expand(len, body);
}

bool BinaryReader::object(std::uint64_t idx, std::uint64_t refAt, std::size_t depth, bool key, Node& out) {
    if (remembered(idx, key, out)) return expand(_rememberedLength, _rememberedAt);
    std::uint64_t o;
    if (!objectOffset(idx, o)) return false;
    unsigned marker = byte(o), hi = marker >> 4, lo = marker & 0xF;
    auto fits = [&](std::uint64_t from, std::uint64_t n) { return from <= _table && n <= _table - from; };
    switch (hi) {
    case 0x0:
        if (lo == 0x8 || lo == 0x9) {
            out = makeScalar(Type::Boolean, lo == 0x9);
            return true;
        }
        if (lo == 0x0) return fail(ReadErrorCode::BadBinary, o, "null objects are not supported");
        return fail(ReadErrorCode::BadBinary, o, "unknown object type");
    case 0x1: {
        if (lo > 4) return fail(ReadErrorCode::BadBinary, o, "bad integer size");
        unsigned n = 1u << lo;
        if (!fits(o + 1, n)) return fail(ReadErrorCode::BadBinary, o, "object runs past the object table");
        if (n <= 8) {
            std::uint64_t v = be(o + 1, n);
            // 1, 2 and 4 bytes are unsigned, 8 bytes signed.
            out = makeScalar(Type::Integer, v);
            return true;
        }
        std::uint64_t high = be(o + 1, 8), low = be(o + 9, 8);
        if (high == 0) {
            out = makeScalar(Type::Integer, low, low > static_cast<std::uint64_t>(INT64_MAX) ? kBigUnsigned : 0);
            return true;
        }
        if (high == UINT64_MAX && low > static_cast<std::uint64_t>(INT64_MAX)) {
            out = makeScalar(Type::Integer, low);
            return true;
        }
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
        out = makeScalar(Type::Real, doubleBits(d));
        return true;
    }
    case 0x3:
        if (lo != 3) return fail(ReadErrorCode::BadBinary, o, "bad date size");
        if (!fits(o + 1, 8)) return fail(ReadErrorCode::BadBinary, o, "object runs past the object table");
        out = makeScalar(Type::Date, doubleBits(bitsDouble(be(o + 1, 8)) + kEpoch2001));
        return true;
    case 0x4:
    case 0x5:
    case 0x6: {
        std::uint64_t n, body;
        if (!count(o, lo, n, body)) return false;
        std::uint64_t bytes = hi == 0x6 ? n * 2 : n;
        if ((hi == 0x6 && n > _table) || !fits(body, bytes))
            return fail(ReadErrorCode::BadBinary, o, "object runs past the object table");
        if (hi == 0x6) return utf16(idx, body, n, key, out);
        if (!expand(n, o)) return false;
        return this->bytes(idx, hi == 0x4 ? Type::Data : Type::String, o, body, n, key, out);
    }
    case 0xA:
    case 0xD: {
        std::uint64_t n, body;
        if (!count(o, lo, n, body)) return false;
        std::uint64_t refs = hi == 0xD ? 2 * n : n;
        if (n > _table || !fits(body, refs * _refSize))
            return fail(ReadErrorCode::BadBinary, o, "object runs past the object table");
        if (depth >= kMaxDepth)
            return fail(ReadErrorCode::TooDeep, o, "nesting deeper than " + std::to_string(kMaxDepth));
        if (_state[idx] & kOnPath) return fail(ReadErrorCode::BinaryCycle, refAt, "object references loop");
        _state[idx] |= kOnPath;
        std::size_t base = _stack.size();
        for (std::uint64_t i = 0; i < n; ++i) {
            Node child;
            if (hi == 0xD) {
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
            _stack.push_back(child);
        }
        _state[idx] &= static_cast<std::uint8_t>(~kOnPath);
        std::size_t count = _stack.size() - base, entries = count;
        if (hi == 0xD) {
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
        if (!_arena.hasRoom(count)) return fail(ReadErrorCode::TooLarge, o, "shared objects expand to too many values");
        // Measured as a key node and a value node per entry, as the tree reads.
        if (!expand((hi == 0xD ? 2 * count : count) * sizeof(Node), o)) return false;
        std::uint32_t first = _arena.append(_stack.data() + base, count);
        _stack.resize(base);
        out = makeSpan(hi == 0xD ? Type::Dictionary : Type::Array, first, static_cast<std::uint32_t>(entries));
        return true;
    }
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
    _state.assign(_objects, 0);
    // Most objects are met once: a slot for every eighth is plenty.
    _copied.reserve(_objects / 8, kCopiedSlots);
    _interned.reserve(_objects, kInternedSlots);
    _maxExpanded = std::min<std::uint64_t>(kMaxExpansionPerInputByte * _size, kMaxExpandedBytes);
    // A tree needs one node per reference; sharing may need more, up to this cap.
    std::size_t cap = 4 * _size + 64;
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

ReadResult readBinary(const XmlInput& in) {
    BinaryReader reader(in);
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
