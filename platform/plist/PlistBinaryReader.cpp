//===- PlistBinaryReader.cpp - the binary ("bplist00") property-list reader ---*- C++ -*-===//
//
// Every offset, count and reference is checked against the file before it is used.
// Objects may be shared in a binary list; they are expanded into the tree. A string
// shared a thousand times is one span in the document, but a thousand texts to whoever
// reads the tree (a name copied per group, a JSON text per value): so what the tree
// expands to, its nodes and the bytes of every string and data value as often as it is
// reached, is bounded in proportion to the input, as an XML reader refuses entities that
// expand. Converted strings are remembered per object, keeping the time bounded too.
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistInternal.h"
#include "platform/plist/PlistReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ov::plist::detail {
namespace {

constexpr double kEpoch2001 = 978307200.0;

// The XML form of a list is a few times its binary form; a hundred times the input is no
// library's, and the cap keeps a large input from being multiplied at all.
constexpr std::uint64_t kMaxExpansionPerInputByte = 64;
constexpr std::uint64_t kMaxExpandedBytes = std::uint64_t{4} << 30;

enum : std::uint8_t { kOnPath = 1, kChecked = 2 };

class BinaryReader {
public:
    BinaryReader(Document& doc, const unsigned char* b, std::size_t size) : _doc(doc), _b(b), _size(size) {}
    bool run();
    NodeArena& arena() { return _arena; }
    ReadError& error() { return _err; }

private:
    bool fail(ReadErrorCode code, std::uint64_t at, std::string msg) {
        _err.code = code;
        _err.message = std::move(msg);
        _err.byteOffset = at;
        _err.binary = true;
        return false;
    }
    std::uint64_t be(std::uint64_t at, unsigned n) const {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i) v = v << 8 | _b[at + i];
        return v;
    }
    bool objectOffset(std::uint64_t idx, std::uint64_t& off);
    bool count(std::uint64_t at, unsigned lo, std::uint64_t& n, std::uint64_t& body);
    bool ref(std::uint64_t at, std::uint64_t& idx);
    bool object(std::uint64_t idx, std::uint64_t refAt, std::size_t depth, Node& out);
    bool utf16(std::uint64_t idx, std::uint64_t body, std::uint64_t units, Node& out);
    bool expand(std::uint64_t bytes, std::uint64_t at) {
        _expanded += bytes;
        if (_expanded <= _maxExpanded) return true;
        return fail(ReadErrorCode::TooLarge, at,
                    "shared objects expand to more than " + std::to_string(_maxExpanded) + " bytes of values");
    }

    Document& _doc;
    const unsigned char* _b;
    std::size_t _size;
    unsigned _offSize = 0, _refSize = 0;
    std::uint64_t _objects = 0, _top = 0, _table = 0;
    std::uint64_t _expanded = 0, _maxExpanded = 0;
    std::vector<std::uint8_t> _state;
    std::vector<std::uint64_t> _converted;  // per object: side-arena offset << 32 | length, +1
    std::vector<Node> _stack;
    KeyMerger _merger;
    NodeArena _arena;
    ReadError _err;
};

bool BinaryReader::objectOffset(std::uint64_t idx, std::uint64_t& off) {
    std::uint64_t at = _table + idx * _offSize;
    off = be(at, _offSize);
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
    unsigned m = _b[at + 1];
    if ((m >> 4) != 0x1 || (m & 0xF) > 3) return fail(ReadErrorCode::BadBinary, at + 1, "bad count");
    unsigned w = 1u << (m & 0xF);
    if (at + 2 + w > _table) return fail(ReadErrorCode::BadBinary, at, "object runs past the object table");
    n = be(at + 2, w);
    body = at + 2 + w;
    return true;
}

bool BinaryReader::ref(std::uint64_t at, std::uint64_t& idx) {
    idx = be(at, _refSize);
    if (idx >= _objects) return fail(ReadErrorCode::BadBinary, at, "object reference out of range");
    return true;
}

bool BinaryReader::utf16(std::uint64_t idx, std::uint64_t body, std::uint64_t units, Node& out) {
    if (_converted.empty()) _converted.assign(_objects, 0);
    if (std::uint64_t c = _converted[idx]) {
        --c;
        out = makeSpan(Type::String, static_cast<std::uint32_t>(c >> 32), static_cast<std::uint32_t>(c), kSideArena);
        return expand(out.b, body);
    }
    std::string& side = DocumentAccess::side(_doc);
    std::size_t start = side.size();
    if (start + units * 3 > 0xFFFFFFF0u) return fail(ReadErrorCode::TooLarge, body, "converted text too large");
    for (std::uint64_t i = 0; i < units; ++i) {
        std::uint32_t u = static_cast<std::uint32_t>(be(body + 2 * i, 2));
        if (u >= 0xD800 && u <= 0xDBFF) {
            std::uint32_t l = i + 1 < units ? static_cast<std::uint32_t>(be(body + 2 * i + 2, 2)) : 0;
            if (l < 0xDC00 || l > 0xDFFF)
                return fail(ReadErrorCode::BadUtf8, body + 2 * i, "unpaired surrogate in UTF-16 string");
            u = 0x10000 + ((u - 0xD800) << 10) + (l - 0xDC00);
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return fail(ReadErrorCode::BadUtf8, body + 2 * i, "unpaired surrogate in UTF-16 string");
        }
        appendUtf8(side, u);
    }
    auto len = static_cast<std::uint32_t>(side.size() - start);
    _converted[idx] = (static_cast<std::uint64_t>(start) << 32 | len) + 1;
    out = makeSpan(Type::String, static_cast<std::uint32_t>(start), len, kSideArena);
    return expand(len, body);
}

bool BinaryReader::object(std::uint64_t idx, std::uint64_t refAt, std::size_t depth, Node& out) {
    std::uint64_t o;
    if (!objectOffset(idx, o)) return false;
    unsigned marker = _b[o], hi = marker >> 4, lo = marker & 0xF;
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
        if (hi == 0x6) return utf16(idx, body, n, out);
        if (!expand(n, o)) return false;
        if (hi == 0x5 && !(_state[idx] & kChecked)) {
            for (std::uint64_t i = 0; i < n; ++i)
                if (_b[body + i] >= 0x80)
                    return fail(ReadErrorCode::BadBinary, body + i, "non-ASCII byte in an ASCII string");
            _state[idx] |= kChecked;
        }
        out = makeSpan(hi == 0x4 ? Type::Data : Type::String, static_cast<std::uint32_t>(body),
                       static_cast<std::uint32_t>(n));
        return true;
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
                if (!ref(kAt, k) || !object(k, kAt, depth + 1, child)) return false;
                if (nodeType(child) != Type::String)
                    return fail(ReadErrorCode::BadBinary, kAt, "dictionary key is not a string");
                _stack.push_back(child);
                std::uint64_t vAt = body + (n + i) * _refSize, v;
                if (!ref(vAt, v) || !object(v, vAt, depth + 1, child)) return false;
            } else {
                std::uint64_t at = body + i * _refSize, v;
                if (!ref(at, v) || !object(v, at, depth + 1, child)) return false;
            }
            _stack.push_back(child);
        }
        _state[idx] &= static_cast<std::uint8_t>(~kOnPath);
        std::size_t count = _stack.size() - base, entries = count;
        if (hi == 0xD) {
            entries = count / 2;
            Node* kids = _stack.data() + base;
            entries = _merger.merge(kids, entries, [&](std::size_t i) { return _doc.bytes(kids[2 * i]); });
            if (!packEntries(kids, entries,
                             [&](std::size_t i) { return DocumentAccess::keys(_doc).intern(_doc.bytes(kids[2 * i])); }))
                return fail(ReadErrorCode::TooLarge, o, "more distinct keys than a document can number");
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

bool BinaryReader::run() {
    if (_size < 8 || std::memcmp(_b, "bplist00", 8) != 0) {
        if (_size >= 8) return fail(ReadErrorCode::BadBinary, 6, "unsupported binary property list version");
        return fail(ReadErrorCode::Truncated, _size, "input ends inside the header");
    }
    if (_size < 8 + 32 + 1) return fail(ReadErrorCode::Truncated, _size, "input too short for a binary property list");
    std::uint64_t t = _size - 32;
    _offSize = _b[t + 6];
    _refSize = _b[t + 7];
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
    _maxExpanded = std::min<std::uint64_t>(kMaxExpansionPerInputByte * _size, kMaxExpandedBytes);
    // A tree needs one node per reference; sharing may need more, up to this cap.
    std::size_t cap = 4 * _size + 64;
    if (cap > 0xFFFFFFF0u) cap = 0xFFFFFFF0u;
    if (!_arena.reserve(cap)) return fail(ReadErrorCode::OutOfMemory, 0, "out of memory");
    _arena.appendOne(Node{});
    Node root;
    if (!object(_top, t + 16, 0, root)) return false;
    _arena.data()[0] = root;
    return true;
}

}  // namespace

ReadResult readBinary(std::shared_ptr<Document> doc) {
    BinaryReader reader(*doc, reinterpret_cast<const unsigned char*>(DocumentAccess::base(*doc)),
                        DocumentAccess::size(*doc));
    return runReader(reader, std::move(doc));
}

}  // namespace ov::plist::detail
