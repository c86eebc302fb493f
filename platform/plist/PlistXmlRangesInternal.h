//===- PlistXmlRangesInternal.h - the XML reader on several threads ---*- C++ -*-===//
//
// Internal to platform/plist. A large XML input is cut into ranges, each read on a
// thread of its own from a guessed step boundary (a '<' where the reader would begin a
// step), with the containers opened before it unknown. The ranges are joined in order:
// each must have ended exactly where the next began, its unknown-level values and
// closing tags must fit the containers still open, and its keys are numbered again in
// the one key table. Any error, doubt or wrong guess gives the one-thread read's result
// instead, so the document and every error are those of that read.
//
// Owns: a RangeRead owns its range's keys and stack until joined; the ranges' nodes and
// texts are written straight into one shared node mapping (a window each, gaps between)
// and one shared text arena, which become the document's. Threads: up to one per core the
// process may run on, each taking the next range when done with one; the join runs
// once every thread has been joined (std::jthread), no spinning.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/plist/PlistInternal.h"
#include "platform/system/Export.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ov::plist::detail {

/// Inputs below this many bytes are read on one thread.
inline constexpr std::size_t kParallelXmlBytes = std::size_t{16} << 20;
/// No range is cut smaller, so that a thread's start-up and the join stay small beside it.
inline constexpr std::size_t kMinRangeBytes = std::size_t{4} << 20;
inline constexpr std::size_t kRangesPerThread = 3;
/// Fewer usable cores than this read on one thread.
inline constexpr std::size_t kMinCores = 2;
inline constexpr std::size_t kMaxRanges = 256;

/// The window a range is read in (smaller pieces are kept, for tests).
inline constexpr std::size_t kRangePieceBytes = std::size_t{256} << 10;

/// A range's key table this large is given back to the system as soon as it is done with.
inline constexpr std::size_t kLargeKeyTable = std::size_t{256} << 10;

/// Marks a key among a range's unknown-level values (a key node is otherwise a string):
/// in the key number's bits, which no node on a stack carries yet.
inline constexpr std::uint32_t kLevelKey = std::uint32_t{1} << 31;

/// The nodes a reader of `bytes` may make: every value takes at least 6 bytes of
/// markup ("<key/>"), a container's head more than 7 children's.
constexpr std::size_t rangeNodeRoom(std::size_t bytes) noexcept { return bytes / 5 + 16; }

enum class RangeFrame : std::uint8_t { Bare, Plist, Array, Dict };

/// A range reader's stack, its mapping handed over as it was left (only the pages it
/// reached count), so that freeing it gives the memory back at once.
class MappedNodes {
public:
    MappedNodes() = default;
    MappedNodes(const MappedNodes&) = delete;
    MappedNodes& operator=(const MappedNodes&) = delete;
    ~MappedNodes() { release(); }
    /// Takes a mapping made by mapAnonymous of `bytes`, holding `n` nodes.
    void adopt(Node* nodes, std::size_t n, std::size_t bytes) noexcept {
        release();
        _nodes = nodes;
        _size = n;
        _bytes = bytes;
    }
    void release() noexcept {
        unmapAnonymous(_nodes, _bytes);
        _nodes = nullptr;
        _size = _bytes = 0;
    }
    [[nodiscard]] std::size_t size() const noexcept { return _size; }
    const Node& operator[](std::size_t i) const noexcept { return _nodes[i]; }
    [[nodiscard]] const Node* begin() const noexcept { return _nodes; }
    [[nodiscard]] const Node* end() const noexcept { return _nodes + _size; }

private:
    Node* _nodes = nullptr;
    std::size_t _size = 0;
    std::size_t _bytes = 0;
};

struct RangeRead {
    // What the reader is asked.
    std::uint64_t start = 0;
    std::uint64_t stop = UINT64_MAX;  // the next range's start; UINT64_MAX for the last range
    bool first = false;               // starts at the input's start, prolog and all
    TextArena* sharedText = nullptr;  // written from offset `start` on
    NodeArena* sharedNodes = nullptr; // written from index `nodeBase` on, rangeNodeRoom nodes at most
    std::size_t nodeBase = 0;

    // What it gives back.
    bool ok = false;              // read without an error, through `stop` or the input's end
    std::uint64_t stoppedAt = 0;  // where the step after the last one began
    bool ended = false;           // the input ended after a bare value's unknown level
    std::uint64_t textEnd = 0;    // the shared text arena's bytes [start, textEnd)
    NodeArena arena;              // its window of `sharedNodes`: the containers closed inside the range
                                  // (the first: the root's slot too), in the document's places
    KeyTable keys;                // numbered in order of first appearance in the range
    MappedNodes stack;            // unknown-level values, then each open frame's children
    struct Open {
        RangeFrame kind;
        bool haveKey;
        std::uint32_t base;  // first child in `stack`
    };
    std::vector<Open> open;  // the frames opened in the range and still open, outermost first
    struct Close {
        RangeFrame kind;
        std::uint32_t at;     // unknown-level values in `stack` before it
        std::uint32_t depth;  // deepest nesting of the range's own frames before it
    };
    std::vector<Close> closes;     // closing tags of containers opened before the range
    std::uint32_t depthAfter = 0;  // the same after the last close
};

/// Reads one range (see RangeRead); defined beside the one-thread reader.
void readXmlRange(const XmlInput& in, RangeRead& range);

/// Where each range after the first begins: the first '<' at or after each point
/// (ascending, duplicates dropped, none at 0 or past the end).
std::vector<std::uint64_t> rangeStarts(const XmlInput& in, std::span<const std::uint64_t> points);

/// Reads in ranges starting at `starts` (from rangeStarts); nullopt-like empty result
/// with `joined` false when the ranges cannot be joined and the one-thread read must decide.
struct RangesOutcome {
    ReadResult result;
    bool joined = false;
};
/// On up to `threads` threads; with one, the ranges are read one after another (the same
/// result, at a fuzzer's pace).
RangesOutcome readXmlRanges(const XmlInput& in, std::span<const std::uint64_t> starts, std::size_t threads);

/// The XML read: on several threads when the input is large and the process may run on
/// more than one core, else (or when the ranges cannot be joined) on one.
ReadResult readXmlAuto(const XmlInput& in);

/// For tests and fuzzing: the read split before the first '<' at or after each of
/// `points`, whatever the input's size; `joined` says whether the ranges' result was used.
OV_PLATFORM_EXPORT RangesOutcome readXmlSplitForTesting(std::string_view bytes, std::span<const std::uint64_t> points,
                                                        std::size_t pieceBytes = kDefaultPieceBytes,
                                                        std::size_t threads = 64);

}  // namespace ov::plist::detail
