//===- PlistBuilder.cpp - MutableValue trees into documents ---*- C++ -*-===//
#include "platform/plist/PlistBuilder.h"

#include "platform/plist/PlistInternal.h"

#include <cstring>

namespace ov::plist {

using detail::Node;

// With none turned into a dictionary here, the copy passes below can ask a held value for its type
// and document without checking for none.
MutableValue MutableValue::copyOf(Value v) {
    if (!v) return dictionary();
    return MutableValue(Copy{v.retain()});
}

void MutableValue::append(MutableValue v) {
    // A copyOf() value is held as a Copy, so it takes no elements even when its source is an
    // array; set() likewise ignores a copied dictionary.
    if (auto* a = std::get_if<Array>(&_v)) a->push_back(std::move(v));
}

void MutableValue::set(std::string_view key, MutableValue v) {
    auto* e = std::get_if<Entries>(&_v);
    if (!e) return;
    // A linear search for the key: filling a dictionary of n new keys through set() takes on the
    // order of n * n comparisons, which appendNewEntry() avoids.
    for (auto& entry : *e)
        if (entry.first == key) {
            entry.second = std::move(v);
            return;
        }
    e->emplace_back(std::string(key), std::move(v));
}

// Nothing here checks the caller's promise: a repeated key would be held as a second entry, and a
// later set() would change only the first.
void MutableValue::appendNewEntry(std::string key, MutableValue v) {
    if (auto* e = std::get_if<Entries>(&_v)) e->emplace_back(std::move(key), std::move(v));
}

void MutableValue::reserve(std::size_t n) {
    if (auto* a = std::get_if<Array>(&_v)) a->reserve(n);
    else if (auto* e = std::get_if<Entries>(&_v)) e->reserve(n);
}

// Counts what this tree itself holds, so a copyOf() value gives 0 even when its source is a
// container with elements.
std::size_t MutableValue::size() const noexcept {
    if (auto* a = std::get_if<Array>(&_v)) return a->size();
    if (auto* e = std::get_if<Entries>(&_v)) return e->size();
    return 0;
}

std::vector<std::string_view> MutableValue::keys() const {
    std::vector<std::string_view> out;
    if (auto* e = std::get_if<Entries>(&_v))
        for (const auto& entry : *e) out.push_back(entry.first);
    return out;
}

// Turns a tree into nodes in two walks, measure() and then emit(). Both must visit the same
// values, because the arena's appends do not check its capacity: a count that came out too low
// would let emit() write past the mapping.
struct BuilderAccess {
    // First pass: node count and bytes, so that both are allocated once.
    // A value's bytes outside its node are at most its text's and its length's, or a
    // number's 8; a container's head is one node more.
    static void measure(const MutableValue& m, std::size_t& nodes, std::size_t& bytes) {
        // An array of "ab" and "cde" comes to 4 nodes (the array, its head, two strings) and 8 +
        // 10 + 11 = 29 bytes.
        ++nodes;
        bytes += 8;
        std::visit(
            [&](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::string>) bytes += x.size();
                else if constexpr (std::is_same_v<T, MutableValue::Bytes>) bytes += x.bytes.size();
                else if constexpr (std::is_same_v<T, MutableValue::Array>) {
                    ++nodes;
                    for (auto& c : x) measure(c, nodes, bytes);
                } else if constexpr (std::is_same_v<T, MutableValue::Entries>) {
                    ++nodes;
                    for (auto& [k, c] : x) {
                        // Errs on the high side: a key and its value are packed into one node
                        // before they are placed, and the key's characters go to the key table,
                        // not to the text.
                        ++nodes;
                        bytes += k.size();
                        measure(c, nodes, bytes);
                    }
                } else if constexpr (std::is_same_v<T, MutableValue::Copy>) {
                    measureValue(x.handle.value(), nodes, bytes);
                }
            },
            m._v);
    }
    // The same count for a value of another document. A container that the source shares between
    // several places is counted at each of them, as emitValue() writes it out each time.
    static void measureValue(Value v, std::size_t& nodes, std::size_t& bytes) {
        ++nodes;
        bytes += 8;
        switch (v.type()) {
        case Type::String: bytes += v.asString()->size(); break;
        case Type::Data: bytes += v.asData()->size(); break;
        case Type::Array:
            ++nodes;
            for (std::size_t i = 0; i < v.size(); ++i) measureValue(v.at(i), nodes, bytes);
            break;
        case Type::Dictionary:
            ++nodes;
            for (std::size_t i = 0; i < v.size(); ++i) {
                ++nodes;
                bytes += v.keyAt(i).size();
                measureValue(v.valueAt(i), nodes, bytes);
            }
            break;
        default: break;
        }
    }

    struct Out {
        detail::NodeArena& arena;
        std::string& bytes;
        detail::KeyTable& keys;
        /// Appends a dictionary's (key, value) pairs as its entries.
        Node dictionary(std::vector<Node>& kids, std::size_t entries) {
            // Packs the pairs in place, so kids is changed: afterwards its first `entries` nodes
            // are the entries, and only those are placed.
            detail::packEntries(kids.data(), entries);
            return arena.appendContainer(Type::Dictionary, kids.data(), entries);
        }
        Node array(const std::vector<Node>& kids) {
            return arena.appendContainer(Type::Array, kids.data(), kids.size());
        }
        // The node carries the key's number in the table, not a text offset, and equal keys get
        // the same number. If the table is full the number is unusable; build() checks for that
        // after the walk.
        Node key(std::string_view k) { return detail::makeNode(Type::String, keys.intern(k)); }
        Node text(Type t, std::string_view s) {
            // Taken before the append, so the offset points at the length that precedes the
            // characters. It fits 32 bits because build() has already refused larger totals.
            auto off = static_cast<std::uint32_t>(bytes.size());
            char length[detail::kMaxLengthBytes];
            bytes.append(length, detail::putLength(length, s.size()));
            bytes.append(s);
            return detail::makeNode(t, off);
        }
        Node scalar(Type t, std::uint64_t bits, std::uint32_t flags = 0) {
            return detail::scalarNode(t, bits, flags, [&](std::uint64_t b) {
                auto off = static_cast<std::uint32_t>(bytes.size());
                bytes.append(reinterpret_cast<const char*>(&b), sizeof b);
                return off;
            });
        }
    };

    // Returns the value's node without placing it; the parent, or build() for the root, does that.
    // A container's children are emitted first, so nested runs are already in the arena when the
    // parent's own run is written.
    static Node emit(const MutableValue& m, Out& out) {
        return std::visit(
            [&](const auto& x) -> Node {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    return out.text(Type::String, x);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    return out.scalar(Type::Integer, static_cast<std::uint64_t>(x));
                } else if constexpr (std::is_same_v<T, std::uint64_t>) {
                    // Only values past the signed range are flagged: 2^63 - 1 gives the same node
                    // as integer() would, while 2^63 gets kBigUnsigned.
                    return out.scalar(Type::Integer, x,
                                      x > static_cast<std::uint64_t>(INT64_MAX) ? detail::kBigUnsigned : 0);
                } else if constexpr (std::is_same_v<T, double>) {
                    return out.scalar(Type::Real, detail::doubleBits(x));
                } else if constexpr (std::is_same_v<T, bool>) {
                    return detail::makeNode(Type::Boolean, x ? 1 : 0);
                } else if constexpr (std::is_same_v<T, Date>) {
                    return out.scalar(Type::Date, detail::doubleBits(x.secondsSince1970));
                } else if constexpr (std::is_same_v<T, MutableValue::Bytes>) {
                    return out.text(Type::Data,
                                    std::string_view(reinterpret_cast<const char*>(x.bytes.data()), x.bytes.size()));
                } else if constexpr (std::is_same_v<T, MutableValue::Array>) {
                    std::vector<Node> kids;
                    // Gathered aside rather than appended one by one: emitting a child may itself
                    // append to the arena, which would break up this array's run.
                    kids.reserve(x.size());
                    for (auto& c : x) kids.push_back(emit(c, out));
                    return out.array(kids);
                } else if constexpr (std::is_same_v<T, MutableValue::Entries>) {
                    std::vector<Node> kids;
                    kids.reserve(2 * x.size());
                    for (auto& [k, c] : x) {
                        kids.push_back(out.key(k));
                        kids.push_back(emit(c, out));
                    }
                    return out.dictionary(kids, x.size());
                } else {
                    return emitValue(x.handle.value(), out);
                }
            },
            m._v);
    }

    // Offsets and key numbers in a source node mean something only in its own document, so text,
    // numbers and keys are read there and stored anew.
    static Node emitValue(Value v, Out& out) {
        const Node& n = v.document()->node(v.index());
        switch (v.type()) {
        case Type::String:
        case Type::Data: return out.text(v.type(), v.document()->bytes(n));
        case Type::Array: {
            std::vector<Node> kids;
            kids.reserve(v.size());
            for (std::size_t i = 0; i < v.size(); ++i) kids.push_back(emitValue(v.at(i), out));
            return out.array(kids);
        }
        case Type::Dictionary: {
            std::vector<Node> kids;
            kids.reserve(2 * v.size());
            for (std::size_t i = 0; i < v.size(); ++i) {
                kids.push_back(out.key(v.keyAt(i)));
                kids.push_back(emitValue(v.valueAt(i), out));
            }
            return out.dictionary(kids, v.size());
        }
        case Type::Boolean: return detail::makeNode(Type::Boolean, n.a);
        // Only the big-unsigned flag is carried over from the source's word; the rest of the new
        // word is made afresh.
        default: return out.scalar(v.type(), v.document()->bits(n), n.word & detail::kBigUnsigned);
        }
    }
};

std::shared_ptr<const Document> build(const MutableValue& root) {
    std::size_t nodes = 0, bytes = 0;
    BuilderAccess::measure(root, nodes, bytes);
    // Offsets and node indices are 32 bits wide, so a tree too large for them is refused before
    // anything is allocated.
    if (nodes >= 0xFFFFFFF0u || bytes >= 0xFFFFFFF0u) return nullptr;
    detail::NodeArena arena;
    if (!arena.reserve(nodes + 1)) return nullptr;
    // Holds index 0 for the root, whose node is known only once everything below it has been
    // emitted; this is the extra node reserved above.
    arena.appendOne(Node{});
    std::string text;
    text.reserve(bytes);
    detail::KeyTable keys;
    BuilderAccess::Out out{arena, text, keys};
    Node r = BuilderAccess::emit(root, out);
    // A number is not a key: built trees stay far below the key table's limit.
    if (keys.full()) return nullptr;
    arena.data()[0] = r;
    auto doc = detail::DocumentAccess::make();
    detail::DocumentAccess::setKeys(*doc, std::move(keys));
    // Sets the input size to the text's length, which markBuilt() then resets to 0, so the two
    // must stay in this order.
    detail::DocumentAccess::setInputString(*doc, std::move(text));
    detail::DocumentAccess::markBuilt(*doc);
    // Gives the mapping to the document and leaves the arena empty, so the root had to be stored
    // before this. On the earlier returns the arena's destructor frees the mapping instead.
    arena.handTo(*doc);
    return doc;
}

Handle buildHandle(const MutableValue& root) {
    auto doc = build(root);
    if (!doc) return {};
    // Taken before doc is moved from. The move passes on the pointer and leaves the document where
    // it is, so the value still refers to it.
    Value v = doc->root();
    return Handle(std::move(doc), v);
}

}  // namespace ov::plist
