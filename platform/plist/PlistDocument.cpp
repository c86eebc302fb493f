//===- PlistDocument.cpp - documents, the node arena, repeated keys ---*- C++ -*-===//
#include "platform/plist/PlistDocument.h"

#include "platform/plist/PlistInternal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace ov::plist {

// Manages the memory behind a document: anonymous mappings for nodes and reader text, a string for
// built text, and a hash table of distinct keys. The arenas are filled first, then handTo() trims
// their unused pages and passes the mapping to the Document, which unmaps it when destroyed. A
// helper thread may fault pages in ahead of the appends and has to be joined before its mapping is
// trimmed or released. KeyTable numbers the keys, and KeyMerger uses those numbers to collapse
// repeated entries without comparing text.
Document::Document(Document&& o) noexcept { *this = std::move(o); }

Document& Document::operator=(Document&& o) noexcept {
    if (this == &o) return *this;
    release();
    if (_inputMap) munmap(_inputMap, _inputMapBytes);
    _inputMap = o._inputMap;
    _inputMapBytes = o._inputMapBytes;
    o._inputMap = nullptr;
    o._inputMapBytes = 0;
    bool ownedBase = o._base == o._owned.data();
    _owned = std::move(o._owned);
    _base = ownedBase ? _owned.data() : o._base;
    _size = o._size;
    _inputSize = o._inputSize;
    _keys = std::move(o._keys);
    _nodes = o._nodes;
    _count = o._count;
    _heads = o._heads;
    _mapBytes = o._mapBytes;
    o._base = nullptr;
    o._size = o._inputSize = 0;
    o._nodes = nullptr;
    o._count = o._heads = o._mapBytes = 0;
    return *this;
}

Document::~Document() {
    release();
    if (_inputMap) munmap(_inputMap, _inputMapBytes);
}

void Document::release() noexcept {
    if (_nodes && _mapBytes) munmap(_nodes, _mapBytes);
    _nodes = nullptr;
    _count = _heads = _mapBytes = 0;
}

namespace detail {

namespace {
std::size_t pageSize() noexcept {
    long p = sysconf(_SC_PAGESIZE);
    return p > 0 ? static_cast<std::size_t>(p) : 4096;
}
}  // namespace

// Rounds bytes up in place to whole pages, so the caller learns the mapped size: with 4096-byte
// pages, 5000 becomes 8192. The memory starts zeroed, and failure gives null.
void* mapAnonymous(std::size_t& bytes, bool huge) noexcept {
    std::size_t page = pageSize();
    bytes = (bytes + page - 1) / page * page;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    // Large inputs and node arrays are written front to back once: huge pages turn
    // tens of thousands of page faults into a few dozen (the kernel may refuse).
    if (huge && bytes >= (std::size_t{4} << 20)) madvise(p, bytes, MADV_HUGEPAGE);
#else
    (void)huge;
#endif
    return p;
}

void unmapAnonymous(void* p, std::size_t bytes) noexcept {
    if (p) munmap(p, bytes);
}

namespace {
// One huge page per call, so that a stop is seen soon.
constexpr std::size_t kPrefaultChunk = std::size_t{2} << 20;
}  // namespace

NodeArena::~NodeArena() {
    stopPrefault();
    if (_nodes && !_borrowed) munmap(_nodes, _mapBytes);
}

// The memory of alongside must stay mapped until stopPrefault() returns, since the thread touches
// it as well as the nodes.
void NodeArena::prefault(std::size_t nodes, std::span<char> alongside) noexcept {
#ifdef MADV_POPULATE_WRITE
    // Populating rather than writing: it faults pages in without changing what the
    // reader may already have written there, so no hand-shake with the appends.
    std::size_t page = pageSize();
    // Rounded down to whole pages within the capacity. Below four chunks (8 MiB of nodes) no
    // thread is started, whatever the size of alongside.
    std::size_t bytes = std::min(nodes, _cap) * sizeof(Node) / page * page;
    if (_prefaulter.joinable() || bytes < 4 * kPrefaultChunk) return;
    _stopPrefault.store(false, std::memory_order_relaxed);
    char* base = reinterpret_cast<char*>(_nodes);
    char* other = alongside.data();
    const std::size_t otherBytes = alongside.size() / page * page;
    try {
        _prefaulter = std::thread([this, base, bytes, other, otherBytes] {
            // A chunk of each in turn: the reader fills both at once.
            for (std::size_t off = 0; off < bytes || off < otherBytes; off += kPrefaultChunk) {
                if (_stopPrefault.load(std::memory_order_relaxed)) return;
                // A refusal by the kernel just ends the thread; pages not yet populated are
                // faulted in by the appends.
                if (off < bytes && madvise(base + off, std::min(kPrefaultChunk, bytes - off), MADV_POPULATE_WRITE) != 0)
                    return;
                if (off < otherBytes &&
                    madvise(other + off, std::min(kPrefaultChunk, otherBytes - off), MADV_POPULATE_WRITE) != 0)
                    return;
            }
        });
    } catch (const std::system_error&) {
        // No second thread: the appends fault their pages in themselves.
    }
#else
    (void)nodes;
    (void)alongside;
#endif
}

void NodeArena::stopPrefault() noexcept {
    if (!_prefaulter.joinable()) return;
    // Relaxed order is enough: the flag protects no data, and join() provides the synchronization.
    _stopPrefault.store(true, std::memory_order_relaxed);
    _prefaulter.join();
}

bool NodeArena::reserve(std::size_t nodes, bool huge) noexcept {
    if (nodes == 0) nodes = 1;
    if (nodes > (std::size_t{1} << 32)) return false;  // indices are 32-bit
    std::size_t bytes = nodes * sizeof(Node);
    void* p = mapAnonymous(bytes, huge);
    if (!p) return false;
#ifdef MADV_NOHUGEPAGE
    if (!huge) madvise(p, bytes, MADV_NOHUGEPAGE);  // even where huge pages are the default
#endif
    _nodes = static_cast<Node*>(p);
    _cap = bytes / sizeof(Node);
    _count = _heads = 0;
    _mapBytes = bytes;
    return true;
}

// Does not check capacity; the caller must have reserved enough. With n of 0 nothing is copied,
// src may be null, and the current count is returned as the start of an empty run.
std::uint32_t NodeArena::append(const Node* src, std::size_t n) noexcept {
    auto first = static_cast<std::uint32_t>(_count);
    if (n) std::memcpy(_nodes + _count, src, n * sizeof(Node));
    _count += n;
    return first;
}

Node NodeArena::appendContainer(Type t, const Node* children, std::size_t n) noexcept {
    Node container;
    const std::size_t written =
        placeContainer(_nodes + _count, static_cast<std::uint32_t>(_count), t, children, n, container);
    _heads += written - n;
    _count += written;
    return container;
}

void NodeArena::handTo(Document& doc, std::size_t held) noexcept {
    stopPrefault();
    std::size_t page = pageSize();
    std::size_t used = (_count * sizeof(Node) + page - 1) / page * page;
    if (used == 0) used = page;
    if (used < _mapBytes) {
        munmap(reinterpret_cast<char*>(_nodes) + used, _mapBytes - used);
        _mapBytes = used;
    }
    DocumentAccess::setNodes(doc, _nodes, std::min(held, _count), _heads, _mapBytes);
    _nodes = nullptr;
    _cap = _count = _heads = _mapBytes = 0;
}

// The new mapping is made before the old one is released, so a failure leaves the present text
// intact. On success the old contents are dropped.
bool TextArena::reserve(std::size_t bytes, bool huge) noexcept {
    void* p = mapAnonymous(bytes, huge);
    if (!p) return false;
    unmapAnonymous(_text, _mapBytes);
    _text = static_cast<char*>(p);
    _mapBytes = bytes;
    _used = 0;
    return true;
}

bool TextArena::grow(std::size_t n) noexcept {
    // The extra byte leaves room for a terminating NUL. With 65536 bytes mapped, 65000 used and
    // 100000 more wanted, doubling gives only 131072, so the need of 165001 decides and is rounded
    // up to whole pages.
    std::size_t bytes = std::max({2 * _mapBytes, _used + n + 1, std::size_t{64} << 10});
    if (!_text) {
        void* p = mapAnonymous(bytes, true);
        if (!p) return false;
        _text = static_cast<char*>(p);
        _mapBytes = bytes;
        return true;
    }
    std::size_t page = pageSize();
    bytes = (bytes + page - 1) / page * page;
    // Moved by the kernel's page tables, not copied: a shared text reached again and
    // again can outgrow the input, and a doubling copy would hold both at once.
    void* p = mremap(_text, _mapBytes, bytes, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return false;
    // The text may now be at another address, so pointers into it are stale while offsets still
    // hold. On failure, above, the old mapping and fields stay as they were.
    _text = static_cast<char*>(p);
    _mapBytes = bytes;
    return true;
}

void TextArena::setUsed(std::size_t used) noexcept {
    _used = used;
    // What lies past it was written by other writers: zero up to the next page, and
    // give the rest of what they wrote back (handTo unmaps past the NUL's page).
    std::size_t page = pageSize();
    std::size_t pageEnd = std::min(_mapBytes, (used + 1 + page - 1) / page * page);
    if (pageEnd > used) std::memset(_text + used, 0, pageEnd - used);
}

void TextArena::handTo(Document& doc, std::size_t inputSize, std::size_t held) noexcept {
    std::size_t page = pageSize();
    std::size_t used = (_used + 1 + page - 1) / page * page;
    if (used < _mapBytes) {
        munmap(_text + used, _mapBytes - used);
        _mapBytes = used;
    }
    DocumentAccess::setText(doc, _text, _mapBytes, _used, std::min(held, _used), inputSize);
    _text = nullptr;
    _mapBytes = _used = 0;
}

namespace {
// Reads at most the first eight bytes; shorter input is padded with zeros, so nothing past its end
// is touched.
std::uint64_t load8(const char* p, std::size_t n) noexcept {
    std::uint64_t v = 0;
    std::memcpy(&v, p, n < 8 ? n : 8);
    return v;
}
}  // namespace

std::uint32_t KeyTable::hash(std::string_view k) noexcept {
    // A dictionary of tracks is keyed by their decimal IDs, mostly rising, each a new key:
    // numbers of one block of 16 keep their order (blocks land anywhere), so that a few
    // share a cache line. Larger blocks cluster: 64 took 5 probes a key on a 100,000-track
    // library, 1024 took 77; 16 takes 1.6, as a random hash does.
    if (k.size() - 1 < 9) {
        // Only 1 to 9 characters get here, as an empty key wraps around in the size test. Nine
        // digits stay below 2^32, so v cannot overflow.
        std::uint32_t v = 0;
        std::size_t i = 0;
        for (; i < k.size(); ++i) {
            // Characters below '0' wrap to large unsigned values, so the single comparison below
            // rejects both sides of the digit range.
            const auto d = static_cast<unsigned>(k[i] - '0');
            if (d > 9) break;
            v = v * 10 + d;
        }
        // The block number is hashed to 28 bits and the low four bits are kept: 1000 is place 8 of
        // block 62 and 1001 is place 9, the neighbouring slot. "7" and "007" hash alike, and the
        // text comparison in the lookup tells them apart.
        if (i == k.size()) return static_cast<std::uint32_t>(((v >> 4) * 0x9E3779B97F4A7C15ull) >> 36) << 4 | (v & 15);
    }
    // Mixes the first eight bytes, the last eight and the length. Longer keys that differ only in
    // the middle collide, which costs probes but not correctness.
    std::uint64_t h = load8(k.data(), k.size()) * 0x9E3779B97F4A7C15ull;
    if (k.size() > 8) h ^= load8(k.data() + k.size() - 8, 8) * 0xC2B2AE3D27D4EB4Full;
    h ^= k.size() * 0x165667B19E3779F9ull;
    // Folds high bits downwards because the table picks its slot from the low ones.
    h ^= h >> 29;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

namespace {
constexpr std::uint32_t kSlotNumber = kMaxKeys - 1;  // number + 1 is below kMaxKeys
// The hash's bits mixed into the slot's top: a numeric key's hash has few high bits.
inline std::uint32_t slotTag(std::uint32_t h) noexcept { return (h * 0x9E3779B1u) & ~kSlotNumber; }
}  // namespace

std::uint32_t KeyTable::intern(std::string_view key) {
    if (_slots.empty()) _slots.assign(256, 0);
    const std::uint32_t h = hash(key), tag = slotTag(h);
    const std::size_t mask = _slots.size() - 1;
    std::size_t s = h & mask;
    for (;; s = (s + 1) & mask) {
        const std::uint32_t slot = _slots[s];
        if (slot == 0) break;
        const std::uint32_t id = (slot & kSlotNumber) - 1;
        if ((slot & ~kSlotNumber) == tag && text(id) == key) return id;
    }
    if (_refs.size() >= kMaxKeys - 1 || _text.size() + key.size() + kMaxLengthBytes > 0xFFFFFFF0u) {
        _full = true;
        return kMaxKeys;
    }
    auto id = static_cast<std::uint32_t>(_refs.size());
    _refs.push_back(static_cast<std::uint32_t>(_text.size()));
    char length[kMaxLengthBytes];
    _text.append(length, putLength(length, key.size()));
    _text.append(key);
    _slots[s] = tag | (id + 1);
    if (_refs.size() * 2 > _slots.size()) grow();
    return id;
}

void KeyTable::reserve(std::size_t keys) {
    std::size_t slots = std::max<std::size_t>(_slots.size(), 256);
    while (keys * 2 > slots) slots *= 2;
    if (slots != _slots.size()) rehash(slots);
}

void KeyTable::rehash(std::size_t size) {
    // Slots keep no whole hash: each key's is taken again, in number order.
    std::vector<std::uint32_t> slots(size, 0);
    const std::size_t mask = slots.size() - 1;
    for (std::uint32_t id = 0; id < _refs.size(); ++id) {
        const std::uint32_t h = hash(text(id));
        std::size_t s = h & mask;
        while (slots[s]) s = (s + 1) & mask;
        slots[s] = slotTag(h) | (id + 1);
    }
    _slots.swap(slots);
}

void KeyTable::shrink() {
    _text.shrink_to_fit();
    _refs.shrink_to_fit();
}

std::optional<std::uint32_t> KeyTable::find(std::string_view key) const noexcept {
    if (_slots.empty()) return std::nullopt;
    const std::uint32_t h = hash(key), tag = slotTag(h);
    const std::size_t mask = _slots.size() - 1;
    for (std::size_t s = h & mask;; s = (s + 1) & mask) {
        const std::uint32_t slot = _slots[s];
        if (slot == 0) return std::nullopt;
        const std::uint32_t id = (slot & kSlotNumber) - 1;
        if ((slot & ~kSlotNumber) == tag && text(id) == key) return id;
    }
}

// Numbers each key's first entry, a repeat's value going to it; true when any repeats.
// An entry is kept after it where its key was first seen (_seenAt).
template <class KeyOf, class Replace>
bool KeyMerger::findRepeats(std::size_t count, std::size_t keyCount, std::size_t room, KeyOf keyOf, Replace replace) {
    if (_seenIn.size() < keyCount) {
        _seenIn.resize(room, 0);
        _seenAt.resize(_seenIn.size(), 0);
    }
    const std::uint32_t dict = ++_dictionaries;
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t id = keyOf(i);
        if (_seenIn[id] != dict) {
            _seenIn[id] = dict;
            _seenAt[id] = static_cast<std::uint32_t>(i);
            continue;
        }
        replace(_seenAt[id], i);
        any = true;
    }
    return any;
}

std::size_t KeyMerger::merge(Node* pairs, std::size_t entries, std::size_t keyCount) {
    if (entries < 2) return entries;
    auto keyOf = [&](std::size_t i) { return pairs[2 * i].a; };
    // Room to spare: a reader's key table grows.
    if (!findRepeats(entries, keyCount, keyCount * 2, keyOf, [&](std::size_t to, std::size_t from) {
            pairs[2 * to + 1] = pairs[2 * from + 1];
        }))
        return entries;
    std::size_t out = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        if (_seenAt[keyOf(i)] != i) continue;
        pairs[2 * out] = pairs[2 * i];
        pairs[2 * out + 1] = pairs[2 * i + 1];
        ++out;
    }
    return out;
}

std::size_t KeyMerger::mergeEntries(Node* entries, std::size_t count) {
    if (count < 2) return count;
    auto keyOf = [&](std::size_t i) { return entryKey(entries[i]); };
    // Tables as large as this dictionary's largest key number needs: one keyed by IDs
    // makes it large, and it is met once.
    std::uint32_t keyCount = 0;
    for (std::size_t i = 0; i < count; ++i) keyCount = std::max(keyCount, keyOf(i) + 1);
    if (!findRepeats(count, keyCount, keyCount, keyOf, [&](std::size_t to, std::size_t from) { entries[to] = entries[from]; }))
        return count;
    std::size_t out = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (_seenAt[keyOf(i)] == i) entries[out++] = entries[i];
    return out;
}

// Uses new directly because the constructor is private and std::make_shared could not reach it.
std::shared_ptr<Document> DocumentAccess::make() { return std::shared_ptr<Document>(new Document()); }

void DocumentAccess::setInputMap(Document& d, char* map, std::size_t mapBytes, std::size_t size) {
    if (d._inputMap && d._inputMap != map) munmap(d._inputMap, d._inputMapBytes);
    d._inputMap = map;
    d._inputMapBytes = mapBytes;
    d._base = map;
    d._size = d._inputSize = size;
}

void DocumentAccess::setInputString(Document& d, std::string&& s) {
    d._owned = std::move(s);
    // Read after the move, since a short string's characters now live inside the document.
    d._base = d._owned.data();
    d._size = d._inputSize = d._owned.size();
}

void DocumentAccess::setText(Document& d, char* map, std::size_t mapBytes, std::size_t used, std::size_t held,
                             std::size_t inputSize) {
    setInputMap(d, map, mapBytes, used);
    d._size = held;
    d._inputSize = inputSize;
}

void DocumentAccess::setKeys(Document& d, KeyTable&& keys) {
    d._keys = std::move(keys);
    d._keys.shrink();
}

void DocumentAccess::markBuilt(Document& d) { d._inputSize = 0; }

void DocumentAccess::setNodes(Document& d, Node* nodes, std::size_t count, std::size_t heads, std::size_t mapBytes) {
    d.release();
    d._nodes = nodes;
    d._count = count;
    d._heads = heads;
    d._mapBytes = mapBytes;
}

}  // namespace detail
}  // namespace ov::plist
