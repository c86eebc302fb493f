//===- PlistBinaryWriter.cpp - binary property-list output ---*- C++ -*-===//
//
// The "bplist00" form: objects, each once (equal strings and keys share one object, as
// a library repeats the same keys for every track, and a container the document holds
// once for several places is written once, as the list it was read from had it), then
// the offset table and the trailer. Offsets and references take the fewest bytes that
// hold the largest one.
#include "platform/plist/PlistWriter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/plist/PlistDocument.h"
#include "platform/plist/PlistInternal.h"

namespace ov::plist {
namespace {

// Binary dates count from 2001-01-01T00:00:00Z.
constexpr double kEpoch2001 = 978307200.0;
constexpr unsigned kCountInMarker = 15;  // counts from 15 on follow the marker as an integer

unsigned bytesFor(std::uint64_t n) {
    if (n <= 0xFF) return 1;
    if (n <= 0xFFFF) return 2;
    if (n <= 0xFFFFFFFFu) return 4;
    return 8;
}

void appendBigEndian(std::string& out, std::uint64_t v, unsigned width) {
    for (unsigned i = width; i-- > 0;) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

class BinaryWriter {
public:
    explicit BinaryWriter(Value root) : _root(root) {}

    std::string write() {
        // Objects are numbered as they are met; a container's references are known only
        // once its children are numbered, so the numbering comes first.
        std::uint64_t top = number(_root);
        _refSize = bytesFor(_objects.size());
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        offsets.reserve(_objects.size());
        for (const Pending& object : _objects) {
            offsets.push_back(out.size());
            encode(out, object);
        }
        const std::uint64_t table = out.size();
        const unsigned offsetSize = bytesFor(table);
        for (std::uint64_t offset : offsets) appendBigEndian(out, offset, offsetSize);
        out.append(6, '\0');
        out.push_back(static_cast<char>(offsetSize));
        out.push_back(static_cast<char>(_refSize));
        appendBigEndian(out, _objects.size(), 8);
        appendBigEndian(out, top, 8);
        appendBigEndian(out, table, 8);
        return out;
    }

private:
    struct Pending {
        Value value;            // none for a key
        std::string_view text;  // a key's or string's text
        std::vector<std::uint64_t> refs;
    };

    std::uint64_t numberText(std::string_view text) {
        auto [it, added] = _texts.try_emplace(text, _objects.size());
        if (added) _objects.push_back(Pending{Value{}, text, {}});
        return it->second;
    }

    // Depth first with an explicit stack would only matter past the readers' nesting
    // limit, which no value read by them reaches.
    std::uint64_t number(Value v) {
        if (v.is(Type::String)) return numberText(*v.asString());
        const bool container = v.is(Type::Array) || v.is(Type::Dictionary);
        if (container) {
            // A container's run of nodes names it: two places that share it share one run.
            const detail::Node& n = v.document()->node(v.index());
            auto [it, added] = _containers[v.is(Type::Dictionary)].try_emplace(
                detail::runOf(v.document()->nodeData(), n), _objects.size());
            if (!added) return it->second;
        }
        std::uint64_t index = _objects.size();
        _objects.push_back(Pending{v, {}, {}});
        std::vector<std::uint64_t> refs;
        if (v.is(Type::Array)) {
            refs.reserve(v.size());
            for (std::size_t i = 0; i < v.size(); ++i) refs.push_back(number(v.at(i)));
        } else if (v.is(Type::Dictionary)) {
            refs.resize(2 * v.size());
            for (std::size_t i = 0; i < v.size(); ++i) refs[i] = numberText(v.keyAt(i));
            for (std::size_t i = 0; i < v.size(); ++i) refs[v.size() + i] = number(v.valueAt(i));
        }
        _objects[index].refs = std::move(refs);
        return index;
    }

    static void marker(std::string& out, unsigned kind, std::uint64_t count) {
        if (count < kCountInMarker) {
            out.push_back(static_cast<char>(kind << 4 | count));
            return;
        }
        out.push_back(static_cast<char>(kind << 4 | 0xF));
        unsigned width = bytesFor(count);
        out.push_back(static_cast<char>(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
        appendBigEndian(out, count, width);
    }

    static void encodeText(std::string& out, std::string_view text) {
        bool ascii = true;
        for (unsigned char c : text) ascii = ascii && c < 0x80;
        if (ascii) {
            marker(out, 0x5, text.size());
            out.append(text);
            return;
        }
        // UTF-16, big-endian; bytes that are not UTF-8 become U+FFFD, as in XML.
        std::vector<std::uint16_t> units;
        units.reserve(text.size());
        auto p = reinterpret_cast<const unsigned char*>(text.data());
        const unsigned char* end = p + text.size();
        while (p < end) {
            std::size_t n = detail::utf8SequenceLength(p, end);
            std::uint32_t cp = 0xFFFD;
            if (n == 1) cp = *p;
            else if (n == 2) cp = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
            else if (n == 3) cp = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
            else if (n == 4) cp = (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
            p += n ? n : 1;
            if (cp >= 0x10000) {
                cp -= 0x10000;
                units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
                units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
            } else {
                units.push_back(static_cast<std::uint16_t>(cp));
            }
        }
        marker(out, 0x6, units.size());
        for (std::uint16_t u : units) appendBigEndian(out, u, 2);
    }

    static void encodeDouble(std::string& out, unsigned kind, double d) {
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        out.push_back(static_cast<char>(kind << 4 | 3));
        appendBigEndian(out, bits, 8);
    }

    void encode(std::string& out, const Pending& object) {
        Value v = object.value;
        if (!v) {
            encodeText(out, object.text);
            return;
        }
        switch (v.type()) {
        case Type::String: encodeText(out, object.text); break;
        case Type::Integer:
            if (v.isBigUnsigned()) {
                out.push_back(0x14);
                appendBigEndian(out, 0, 8);
                appendBigEndian(out, *v.asUnsigned(), 8);
            } else if (std::int64_t i = *v.asInteger(); i < 0) {
                out.push_back(0x13);  // 8 bytes are read as signed
                appendBigEndian(out, static_cast<std::uint64_t>(i), 8);
            } else {
                unsigned width = bytesFor(static_cast<std::uint64_t>(i));
                out.push_back(static_cast<char>(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
                appendBigEndian(out, static_cast<std::uint64_t>(i), width);
            }
            break;
        case Type::Real: encodeDouble(out, 0x2, *v.asReal()); break;
        case Type::Boolean: out.push_back(*v.asBoolean() ? 0x09 : 0x08); break;
        case Type::Date: encodeDouble(out, 0x3, v.asDate()->secondsSince1970 - kEpoch2001); break;
        case Type::Data: {
            std::span<const std::byte> data = *v.asData();
            marker(out, 0x4, data.size());
            out.append(reinterpret_cast<const char*>(data.data()), data.size());
            break;
        }
        case Type::Array:
        case Type::Dictionary:
            marker(out, v.is(Type::Array) ? 0xA : 0xD, v.is(Type::Array) ? object.refs.size() : object.refs.size() / 2);
            for (std::uint64_t ref : object.refs) appendBigEndian(out, ref, _refSize);
            break;
        }
    }

    Value _root;
    std::vector<Pending> _objects;
    std::unordered_map<std::string_view, std::uint64_t> _texts;
    std::unordered_map<std::uint64_t, std::uint64_t> _containers[2];  // arrays, dictionaries: by their runs
    unsigned _refSize = 1;
};

}  // namespace

std::string writeBinary(Value root) {
    if (!root) {
        // None is written as an empty dictionary, as writeXml does.
        std::string out = "bplist00";
        out.push_back(static_cast<char>(0xD0));
        out.push_back(8);
        out.append(6, '\0');
        out.push_back(1);
        out.push_back(1);
        appendBigEndian(out, 1, 8);
        appendBigEndian(out, 0, 8);
        appendBigEndian(out, 9, 8);
        return out;
    }
    return BinaryWriter(root).write();
}

}  // namespace ov::plist
