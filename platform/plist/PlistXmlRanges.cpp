//===- PlistXmlRanges.cpp - the XML reader on several threads ---*- C++ -*-===//
//
// The ranges are read on a pool of threads, each writing its nodes at their places in
// the document's array and its texts in the document's text; then their keys are
// numbered into one table (their entries' numbers renewed on the threads), and last,
// on the calling thread, their unknown-level values and closing tags are replayed, in
// order, against the containers still open, whose children (those of a container that
// spans ranges) go after the ranges' windows.
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistXmlRangesInternal.h"

#include "platform/system/FreedMemory.h"
#include "platform/system/Threads.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace ov::plist::detail {

namespace {

// How far after a point its range's start is looked for.
constexpr std::size_t kStartSearch = std::size_t{64} << 10;

// A range's key numbers in the document's table; null when they are the same.
using Renumber = const std::vector<std::uint32_t>*;

// A value or key of a range's stack, as the document numbers it (a key still marked).
inline Node joined(const Node& n, Renumber keys) noexcept {
    if (keys && (n.word & kLevelKey)) return Node{n.word, (*keys)[n.a]};
    return n;
}

void renumberEntries(Node* nodes, const Node& dict, const std::vector<std::uint32_t>& keys) noexcept {
    const std::uint32_t first = firstChild(dict), end = first + childCount(nodes, dict);
    for (std::uint32_t j = first; j < end; ++j) nodes[j] = withKey(nodes[j], keys[entryKey(nodes[j])]);
}

// A range's dictionaries, each once: those in its window and those left on its stack.
// Their entries all lie in its window.
void renumberRange(const RangeRead& r, Node* all, const std::vector<std::uint32_t>& keys) noexcept {
    for (std::size_t j = r.nodeBase; j < r.arena.size(); ++j)
        if (nodeType(all[j]) == Type::Dictionary) renumberEntries(all, all[j], keys);
    for (const Node& v : r.stack)
        if (!(v.word & kLevelKey) && nodeType(v) == Type::Dictionary) renumberEntries(all, v, keys);
}

// Copies n nodes out of the join's stack, giving its pages back as they are copied: the
// tracks of a library close last, when the rest of the document is all there, and their
// stack would otherwise be held twice at its peak. What is given back reads as zeros
// when the stack grows over it again.
void copyGivingBack(Node* from, Node* to, std::size_t n) noexcept {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t kPiece = (std::size_t{256} << 10) / sizeof(Node);
    for (std::size_t done = 0; done < n;) {
        const std::size_t piece = std::min(kPiece, n - done);
        std::memcpy(to + done, from + done, piece * sizeof(Node));
        const auto first = (reinterpret_cast<std::uintptr_t>(from + done) + page - 1) & ~(page - 1);
        done += piece;
        const auto last = reinterpret_cast<std::uintptr_t>(from + done) & ~(page - 1);
        if (n >= kPiece && first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}

// The containers open at the join's point; their children wait on the join's stack, as
// the one-thread reader's do, and go into the document's array when they close.
struct OpenFrame {
    RangeFrame kind;
    bool haveKey;
    std::size_t base;  // first child on the stack
};

class Join {
public:
    Join(std::span<RangeRead> ranges, std::size_t threads) : _ranges(ranges), _threads(threads) {}
    /// False when the ranges do not make one document as the one-thread read makes it.
    bool run(ReadResult& out, const XmlInput& in, TextArena& sharedText, NodeArena& sharedNodes);

private:
    bool place(const Node& n, Renumber keys);
    void push(RangeFrame kind, const Node& joinedNode);
    bool close(RangeFrame kind);
    bool replay(std::size_t i, Renumber keys);

    std::span<RangeRead> _ranges;
    std::size_t _threads;
    std::vector<OpenFrame> _frames;
    std::vector<Node> _stack;
    Node* _spanning = nullptr;  // where the next spanning container's children go
    std::size_t _spanningRoom = 0;
    std::uint64_t _spanningAt = 0;  // its index in the document's array
    std::size_t _spanningHeads = 0;
    KeyTable _keys;
    KeyMerger _merger;
    bool _plistClosed = false;
};

// What the one-thread reader checks when a value or key comes (its place check).
bool Join::place(const Node& n, Renumber keys) {
    if (_frames.empty() || _plistClosed) return false;
    OpenFrame& f = _frames.back();
    const bool key = n.word & kLevelKey;
    switch (f.kind) {
    case RangeFrame::Dict:
        if (key == f.haveKey) return false;
        f.haveKey = key;
        break;
    case RangeFrame::Array:
        if (key) return false;
        break;
    case RangeFrame::Plist:
    case RangeFrame::Bare:
        if (key || _stack.size() > f.base) return false;
        break;
    }
    push(f.kind, joined(n, keys));
    return true;
}

// A dictionary's entry is one node from its value on (the value with its key's number),
// so that the stack of a dictionary spanning ranges (a library's tracks) is half as large.
void Join::push(RangeFrame kind, const Node& v) {
    if (kind == RangeFrame::Dict && !(v.word & kLevelKey)) _stack.back() = withKey(v, _stack.back().a);
    else _stack.push_back(Node{v.word & ~kLevelKey, v.a});
}

// What it checks at a closing tag, and the commit of a spanning container.
bool Join::close(RangeFrame kind) {
    if (_frames.empty() || _plistClosed) return false;
    const OpenFrame f = _frames.back();
    if (f.kind != kind || (kind == RangeFrame::Dict && f.haveKey)) return false;
    if (kind == RangeFrame::Plist) {
        if (_stack.size() == f.base || _frames.size() != 1) return false;
        _plistClosed = true;
        return true;
    }
    Node* children = _stack.data() + f.base;
    std::size_t count = _stack.size() - f.base;
    if (kind == RangeFrame::Dict) count = _merger.mergeEntries(children, count);
    if (count + 1 > _spanningRoom || _spanningAt + count + 1 >= (std::uint64_t{1} << 32)) return false;
    Node value;
    const std::size_t head = placeHead(_spanning, static_cast<std::uint32_t>(_spanningAt),
                                       kind == RangeFrame::Dict ? Type::Dictionary : Type::Array, count, value);
    copyGivingBack(children, _spanning + head, count);
    _spanning += head + count;
    _spanningRoom -= head + count;
    _spanningAt += head + count;
    _spanningHeads += head;
    _stack.resize(f.base);
    _frames.pop_back();
    return place(value, nullptr);
}

// A range's unknown-level values and closing tags, then the frames it left open.
bool Join::replay(std::size_t i, Renumber keys) {
    RangeRead& r = _ranges[i];
    std::size_t at = 0;
    const std::size_t levelEnd = r.open.empty() ? r.stack.size() : r.open.front().base;
    auto values = [&](std::size_t to, std::uint32_t depth) {
        // The depth the one-thread read reached here, judged with room to spare.
        if (_frames.size() + depth > kMaxDepth) return false;
        for (; at < to; ++at)
            if (!place(r.stack[at], keys)) return false;
        return true;
    };
    for (const RangeRead::Close& c : r.closes) {
        if (c.at > levelEnd || !values(c.at, c.depth) || !close(c.kind)) return false;
    }
    if (!values(levelEnd, r.depthAfter)) return false;
    for (std::size_t k = 0; k < r.open.size(); ++k) {
        const RangeRead::Open& o = r.open[k];
        // The outermost was opened where the range's unknown level stood: placed as a
        // value there (its node comes when it closes).
        if (k == 0 && !r.first) {
            if (_frames.empty() || _plistClosed) return false;
            const OpenFrame& f = _frames.back();
            if ((f.kind == RangeFrame::Dict && !f.haveKey) ||
                ((f.kind == RangeFrame::Plist || f.kind == RangeFrame::Bare) && _stack.size() > f.base))
                return false;
        }
        const std::size_t to = k + 1 < r.open.size() ? r.open[k + 1].base : r.stack.size();
        _frames.push_back(OpenFrame{o.kind, o.haveKey, _stack.size()});
        for (std::size_t j = o.base; j < to; ++j) push(o.kind, joined(r.stack[j], keys));
    }
    r.stack.release();  // on the join's stack now, or in the document
    return true;
}

bool Join::run(ReadResult& out, const XmlInput& in, TextArena& sharedText, NodeArena& sharedNodes) {
    const std::size_t k = _ranges.size();
    for (std::size_t i = 0; i < k; ++i) {
        const RangeRead& r = _ranges[i];
        if (!r.ok || (i + 1 < k && r.stoppedAt != _ranges[i + 1].start)) return false;
    }
    // Keys: the first range's table, then each range's new keys in its order of first
    // appearance, which is the document's.
    std::vector<std::vector<std::uint32_t>> renumber(k);
    _keys = std::move(_ranges[0].keys);
    std::size_t allKeys = _keys.size();
    for (std::size_t i = 1; i < k; ++i) allKeys += _ranges[i].keys.size();
    _keys.reserve(allKeys);
    for (std::size_t i = 1; i < k; ++i) {
        const KeyTable& local = _ranges[i].keys;
        bool same = true;
        renumber[i].resize(local.size());
        for (std::uint32_t id = 0; id < local.size(); ++id) {
            const std::uint32_t global = _keys.intern(local.text(id));
            if (global >= kMaxKeys) return false;
            renumber[i][id] = global;
            same = same && global == id;
        }
        if (same) renumber[i].clear();
        // A dictionary keyed by IDs gives each range a large table of its own IDs: its
        // heap goes back before the next is merged, so that the tables and the merged
        // one are not all held at once.
        const bool large = local.bytes() >= kLargeKeyTable;
        _ranges[i].keys = KeyTable{};
        if (large) ov::platform::returnFreedMemory();
    }
    // The ranges' nodes are in their places already, their texts too: only their
    // entries' key numbers change.
    Node* const all = sharedNodes.data();
    ov::platform::runEachInParts(k, 0, _threads, [&](std::size_t i) {
        if (!renumber[i].empty()) renumberRange(_ranges[i], all, renumber[i]);
    });
    std::uint64_t held = 0, text = 0;
    std::size_t heads = 0;
    for (const RangeRead& r : _ranges) {
        held += r.arena.size() - r.nodeBase;
        heads += r.arena.heads();
        text += r.textEnd - r.start;
    }
    // The spanning containers' children go after the last window: each comes from a
    // range's stack or is a container the join closed (a head of its own besides), so
    // this bounds them.
    std::size_t spanning = 0;
    for (const RangeRead& r : _ranges) spanning += r.stack.size() + 2 * r.closes.size();
    const RangeRead& last = _ranges[k - 1];
    const std::size_t spanFrom =
        last.nodeBase + rangeNodeRoom(static_cast<std::size_t>(std::min<std::uint64_t>(last.stop, in.size) - last.start));
    if (spanFrom > sharedNodes.capacity() || spanning > sharedNodes.capacity() - spanFrom) return false;
    _spanning = all + spanFrom;
    _spanningRoom = spanning;
    _spanningAt = spanFrom;
    _stack.reserve(spanning);
    for (std::size_t i = 0; i < k; ++i) {
        if (!replay(i, renumber[i].empty() ? nullptr : &renumber[i])) return false;
        // As large as the range's keys, and the document's largest containers close late.
        const bool large = renumber[i].size() * sizeof(std::uint32_t) >= kLargeKeyTable;
        std::vector<std::uint32_t>().swap(renumber[i]);
        if (large) ov::platform::returnFreedMemory();
    }
    if (!(_plistClosed ||
          (last.ended && _frames.size() == 1 && _frames[0].kind == RangeFrame::Bare && _stack.size() == 1)))
        return false;
    all[0] = _stack[_frames[0].base];
    std::vector<OpenFrame>().swap(_frames);
    std::vector<Node>().swap(_stack);

    sharedText.setUsed(static_cast<std::size_t>(last.textEnd));
    sharedNodes.extend(static_cast<std::size_t>(_spanningAt));
    sharedNodes.addHeads(heads + _spanningHeads);
    auto doc = DocumentAccess::make();
    sharedText.handTo(*doc, in.size, static_cast<std::size_t>(text));
    DocumentAccess::setKeys(*doc, std::move(_keys));
    sharedNodes.handTo(*doc, static_cast<std::size_t>(held + (_spanningAt - spanFrom)));
    out.document = std::move(doc);
    return true;
}

std::uint64_t findStart(const XmlInput& in, std::uint64_t point, bool lineStart, std::vector<char>& buf) {
    const long long got = in.readAt(buf.data(), buf.size(), point);
    if (got <= 0) return 0;
    const std::string_view s(buf.data(), static_cast<std::size_t>(got));
    for (std::size_t at = lineStart ? s.find('\n') : 0; at < s.size(); ++at) {
        if (lineStart) {
            // The markup a line of a written list begins with: a step boundary nearly
            // always (not inside a text, comment or CDATA section).
            at = s.find_first_not_of(" \t\r\n", at);
            if (at == std::string_view::npos) return 0;
            if (s[at] == '<' && at + 1 < s.size() && s[at + 1] != '!' && s[at + 1] != '?') return point + at;
            at = s.find('\n', at);
            if (at == std::string_view::npos) return 0;
        } else {
            at = s.find('<', at);
            if (at == std::string_view::npos) return 0;
            return point + at;
        }
    }
    return 0;
}

std::vector<std::uint64_t> starts(const XmlInput& in, std::span<const std::uint64_t> points, bool lineStart) {
    std::vector<std::uint64_t> out;
    std::vector<char> buf(kStartSearch);
    for (std::uint64_t p : points) {
        if (p >= in.size) continue;
        const std::uint64_t s = findStart(in, p, lineStart, buf);
        if (s > 0 && (out.empty() || s > out.back())) out.push_back(s);
    }
    return out;
}

void readRange(const XmlInput& in, RangeRead& r) noexcept {
    try {
        readXmlRange(in, r);
    } catch (...) {
        r.ok = false;  // out of memory for its tables: the one-thread read says what it says
    }
}

}  // namespace

std::vector<std::uint64_t> rangeStarts(const XmlInput& in, std::span<const std::uint64_t> points) {
    return starts(in, points, false);
}

RangesOutcome readXmlRanges(const XmlInput& in, std::span<const std::uint64_t> at, std::size_t threads) {
    RangesOutcome o;
    if (at.empty()) return o;
    TextArena text;
    // Each range writes its text from its own start on: decoded text is never longer.
    if (!text.reserve(in.size + 1, false)) return o;
#ifdef MADV_NOHUGEPAGE
    // Small pages: the ranges write a little at many places.
    madvise(text.base(), in.size + 1, MADV_NOHUGEPAGE);
#endif
    std::vector<RangeRead> ranges(at.size() + 1);
    // Each range writes its nodes in a window of its own bound in one mapping, followed
    // by room for the children of containers that span ranges (the whole input's bound):
    // nothing moves at the join, and the windows' unwritten parts are never faulted in.
    std::size_t windows = 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        RangeRead& r = ranges[i];
        r.start = i ? at[i - 1] : 0;
        r.stop = i < at.size() ? at[i] : UINT64_MAX;
        r.first = i == 0;
        r.sharedText = &text;
        r.nodeBase = windows;
        windows += rangeNodeRoom(static_cast<std::size_t>(std::min<std::uint64_t>(r.stop, in.size) - r.start));
    }
    NodeArena nodes;
    // Small pages: a huge page at each window's end would be held mostly empty.
    if (!nodes.reserve(windows + rangeNodeRoom(in.size), false)) return o;
    for (RangeRead& r : ranges) r.sharedNodes = &nodes;
    ov::platform::runEachInParts(ranges.size(), 0, threads, [&](std::size_t i) { readRange(in, ranges[i]); });
    Join join(ranges, threads);
    o.joined = join.run(o.result, in, text, nodes);
    if (!o.joined) o.result = ReadResult{};
    return o;
}

ReadResult readXmlAuto(const XmlInput& in) {
    if (in.size >= kParallelXmlBytes) {
        const std::size_t cores = ov::platform::coresGiven();
        // A few ranges per thread, so that the threads finish together on a busy machine.
        const std::size_t k = std::min({kRangesPerThread * cores, in.size / kMinRangeBytes, kMaxRanges});
        // With nothing moved at the join, a second core pays already.
        if (cores >= kMinCores && k >= 2) {
            std::vector<std::uint64_t> points;
            for (std::size_t i = 1; i < k; ++i) points.push_back(in.size / k * i);
            const std::vector<std::uint64_t> at = starts(in, points, true);
            RangesOutcome o = readXmlRanges(in, at, std::min(cores, k));
            if (o.joined) return std::move(o.result);
        }
    }
    return readXml(in);
}

RangesOutcome readXmlSplitForTesting(std::string_view bytes, std::span<const std::uint64_t> points,
                                     std::size_t pieceBytes, std::size_t threads) {
    XmlInput in;
    in.bytes = bytes;
    in.size = bytes.size();
    in.pieceBytes = pieceBytes;
    RangesOutcome o = readXmlRanges(in, rangeStarts(in, points), threads);
    if (!o.joined) o.result = readXml(in);
    return o;
}

}  // namespace ov::plist::detail
