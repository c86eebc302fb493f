//===- PlistXmlReader.cpp - the XML property-list reader ---*- C++ -*-===//
//
// One pass over the input, read in pieces into one reused window, with a byte-class
// table and a NUL after the window's bytes as a sentinel. Values are built bottom-up:
// the children of an open container wait on a stack and are copied into the node
// arena, contiguous, when it closes. A text is decoded (entities, CDATA, line ends,
// base64) as it is copied into the document's text arena; keys are stored once.
//
// The window: every step of the pass (a tag with its text, a closing tag, a comment)
// is judged on the window alone. A step that fails where the window's end may have
// decided it (the input "ends" inside it, or the error lies within the few bytes of
// lookahead a decision takes) is run again from its start on a window that holds
// more, so that errors and their positions are those of the whole input.
//
// Speed: a library file is a few tag shapes repeated millions of times, so the common
// forms ("<key>", "<integer>", "</dict>"...) are recognised with one 8-byte compare
// and integers and dates are decoded on the spot; anything else (attributes, white
// space inside tags, a form that would fail) takes the general path from the same
// place, which alone decides errors. Text runs are scanned 16 bytes at a time.
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistInternal.h"
#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistXmlRangesInternal.h"
#include "platform/system/FreedMemory.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ov::plist::detail {
namespace {

enum : std::uint8_t { kWs = 1, kName = 2, kTextStop = 4 };

struct ByteClasses {
    std::uint8_t v[256];
    constexpr ByteClasses() : v() {
        for (int c = 0; c < 256; ++c) {
            std::uint8_t k = 0;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') k |= kWs;
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                c == '.' || c == ':' || c >= 0x80)
                k |= kName;
            if (c == '<' || c == '&' || c == '\r' || c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n')) k |= kTextStop;
            v[c] = k;
        }
    }
};
constexpr ByteClasses kClass;

inline std::uint8_t cls(const char* p) { return kClass.v[static_cast<unsigned char>(*p)]; }

static_assert(std::endian::native == std::endian::little, "the tag compares assume little-endian loads");

inline std::uint64_t load64(const char* p) noexcept {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The first n (<= 8) bytes of a literal as a little-endian word, and its mask.
template <std::size_t N>
constexpr std::uint64_t word(const char (&lit)[N]) noexcept {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i + 1 < N && i < 8; ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(lit[i])) << (8 * i);
    return v;
}
constexpr std::uint64_t maskOf(std::size_t n) noexcept {
    return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
}

// Whether n bytes at a and b are equal: keys and repeated texts are short, and a call to
// memcmp costs more than comparing them.
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b, std::size_t n) noexcept {
    if (n >= 8) {
        if (n > 16) return std::memcmp(a, b, n) == 0;
        return load64(a) == load64(b) && load64(a + n - 8) == load64(b + n - 8);
    }
    if (n >= 4) {
        std::uint32_t x, y, u, v;
        std::memcpy(&x, a, 4), std::memcpy(&y, b, 4), std::memcpy(&u, a + n - 4, 4), std::memcpy(&v, b + n - 4, 4);
        return x == y && u == v;
    }
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}
inline bool sameText(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && sameBytes(a.data(), b.data(), a.size());
}

enum class Tag { Unknown, Plist, Dict, Array, Key, String, Integer, Real, Date, Data, True, False };

Tag tagOf(const char* n, std::size_t len) {
    switch (len) {
    case 3:
        if (!std::memcmp(n, "key", 3)) return Tag::Key;
        break;
    case 4:
        if (!std::memcmp(n, "dict", 4)) return Tag::Dict;
        if (!std::memcmp(n, "real", 4)) return Tag::Real;
        if (!std::memcmp(n, "date", 4)) return Tag::Date;
        if (!std::memcmp(n, "data", 4)) return Tag::Data;
        if (!std::memcmp(n, "true", 4)) return Tag::True;
        break;
    case 5:
        if (!std::memcmp(n, "plist", 5)) return Tag::Plist;
        if (!std::memcmp(n, "array", 5)) return Tag::Array;
        if (!std::memcmp(n, "false", 5)) return Tag::False;
        break;
    case 6:
        if (!std::memcmp(n, "string", 6)) return Tag::String;
        break;
    case 7:
        if (!std::memcmp(n, "integer", 7)) return Tag::Integer;
        break;
    }
    return Tag::Unknown;
}

// Unknown: what a range that does not start at the input's start holds before its
// first container opens, the containers around it not known until the ranges are joined.
enum class FrameKind : std::uint8_t { Bare, Plist, Array, Dict, Unknown };

struct Frame {
    FrameKind kind;
    bool haveKey;
    std::uint32_t base;     // first child on the stack
    std::uint64_t open;     // input offset where the element began, for errors
    std::uint32_t pending;  // children (keys included) that still need decoding
};

// The stack of children of the open containers: one mapping as large as the node
// arena (everything on it ends up there), so it never moves and only the pages it
// reaches count; no huge pages, it stays a few MB.
class NodeStack {
public:
    NodeStack() = default;
    NodeStack(const NodeStack&) = delete;
    NodeStack& operator=(const NodeStack&) = delete;
    ~NodeStack() { unmapAnonymous(_base, _bytes); }
    bool reserve(std::size_t nodes) noexcept {
        std::size_t bytes = nodes * sizeof(Node);
        _base = static_cast<Node*>(mapAnonymous(bytes, false));
        _bytes = bytes;
        _top = _base;
        _limit = _base ? _base + bytes / sizeof(Node) : nullptr;
        return _base != nullptr;
    }
    bool push(const Node& n) noexcept {
        if (_top == _limit) return false;
        *_top++ = n;
        return true;
    }
    [[nodiscard]] std::size_t size() const noexcept { return static_cast<std::size_t>(_top - _base); }
    [[nodiscard]] bool empty() const noexcept { return _top == _base; }
    /// Hands the mapping over to `to`, this stack left empty and unmapped.
    void giveTo(MappedNodes& to) noexcept {
        to.adopt(_base, size(), _bytes);
        _base = _top = _limit = nullptr;
        _bytes = 0;
    }
    Node* data() noexcept { return _base; }
    const Node& operator[](std::size_t i) const noexcept { return _base[i]; }
    void resize(std::size_t n) noexcept {
        Node* top = _base + n;
        // A large container just moved into the arena: give its pages back, so that
        // they do not add to the peak of a document whose arena keeps growing.
        if (reinterpret_cast<char*>(_top) - reinterpret_cast<char*>(top) >= kReleaseBytes) releaseAbove(top);
        _top = top;
    }

private:
    static constexpr std::ptrdiff_t kReleaseBytes = std::ptrdiff_t{1} << 20;
    void releaseAbove(Node* top) noexcept;
    Node* _base = nullptr;
    Node* _top = nullptr;
    Node* _limit = nullptr;
    std::size_t _bytes = 0;
};

void NodeStack::releaseAbove(Node* top) noexcept {
    auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(top) + page - 1) & ~(page - 1);
    auto to = reinterpret_cast<std::uintptr_t>(_top);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// Decodes an entity already checked by entityLength; returns the code point.
std::uint32_t entityValue(const char* q, std::size_t len) {
    const char* n = q + 1;
    std::size_t nl = len - 2;
    if (n[0] == '#') {
        std::uint32_t v = 0;
        if (n[1] == 'x')
            for (std::size_t i = 2; i < nl; ++i) {
                char c = n[i];
                v = v * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
            }
        else
            for (std::size_t i = 1; i < nl; ++i) v = v * 10 + static_cast<std::uint32_t>(n[i] - '0');
        return v;
    }
    switch (n[0]) {
    case 'a': return n[1] == 'm' ? '&' : '\'';
    case 'l': return '<';
    case 'g': return '>';
    default: return '"';
    }
}

// Length of the entity at q ("&...;"), 0 when it is not one we expand. Character
// references may name any scalar value, controls included, so that any string this
// layer writes reads back (the writer escapes controls as references).
std::size_t entityLength(const char* q) {
    const char* n = q + 1;
    std::size_t i = 0;
    while (i < 12 && n[i] && n[i] != ';') ++i;
    if (i == 12 || n[i] != ';' || i == 0) return 0;
    std::string_view name(n, i);
    if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") return i + 2;
    if (name[0] != '#' || name.size() < 2) return 0;
    bool hex = name[1] == 'x';
    std::size_t digits0 = hex ? 2 : 1;
    if (name.size() <= digits0) return 0;
    std::uint64_t v = 0;
    for (std::size_t k = digits0; k < name.size(); ++k) {
        char c = name[k];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') d = (c | 0x20) - 'a' + 10;
        else return 0;
        v = v * (hex ? 16 : 10) + static_cast<unsigned>(d);
        if (v > 0x10FFFF) return 0;
    }
    if (v >= 0xD800 && v <= 0xDFFF) return 0;
    return i + 2;
}

// Decodes checked text in place; returns the new length.
std::size_t decodeText(char* s, std::size_t n) {
    const char* in = s;
    const char* end = s + n;
    char* out = s;
    while (in < end) {
        char c = *in;
        if (c == '&') {
            std::size_t len = entityLength(in);
            out += encodeUtf8(out, entityValue(in, len));
            in += len;
        } else if (c == '\r') {
            *out++ = '\n';
            ++in;
            if (in < end && *in == '\n') ++in;
        } else if (c == '<') {
            if (in[1] == '!' && in[2] == '-') {
                in = static_cast<const char*>(memmem(in + 4, static_cast<std::size_t>(end - in - 4), "-->", 3)) + 3;
            } else if (in[1] == '?') {
                in = static_cast<const char*>(memmem(in + 2, static_cast<std::size_t>(end - in - 2), "?>", 2)) + 2;
            } else {  // CDATA: copied as is, line ends normalised
                in += 9;
                while (!(in[0] == ']' && in[1] == ']' && in[2] == '>')) {
                    if (*in == '\r') {
                        *out++ = '\n';
                        ++in;
                        if (*in == '\n') ++in;
                    } else {
                        *out++ = *in++;
                    }
                }
                in += 3;
            }
        } else {
            *out++ = *in++;
        }
    }
    return static_cast<std::size_t>(out - s);
}

// After the window's bytes: its NUL sentinel, then room for a 16-byte load that starts
// at any byte up to the NUL (what lies past the NUL is never used).
constexpr std::size_t kWindowTail = 16;

// The bytes are written by each refill before they are read; only the tail is cleared.
std::unique_ptr<char[]> newWindow(std::size_t bytes) {
    auto w = std::make_unique_for_overwrite<char[]>(bytes + kWindowTail);
    std::memset(w.get() + bytes, 0, kWindowTail);
    return w;
}

// Room left ahead of each step: a library's steps (a tag with its text) are far shorter;
// a longer one is run again on more input.
constexpr std::size_t kStepRoom = std::size_t{16} << 10;

// Size of the tables that remember, per key, the text last stored under it and the keys
// that followed it: a library's dictionaries use a few dozen keys.
constexpr std::size_t kRemembered = 4096;

class XmlReader {
public:
    explicit XmlReader(const XmlInput& in, RangeRead* range = nullptr)
        : _in(in), _arena(range ? range->arena : _ownArena), _range(range) {}
    ~XmlReader() { _arena.stopPrefault(); }  // it may be faulting in the text's pages

    bool run();
    NodeArena& arena() { return _arena; }
    ReadError& error() { return _err; }
    KeyTable&& takeKeys() { return std::move(_keys); }
    /// Moves the text arena into doc (its unused tail given back).
    void handTextTo(Document& doc) noexcept;
    /// Counts the error's line and column on the input (only when reporting).
    void locateError();
    /// Gives a range's keys, values and frames to it (after run).
    void giveRange();

private:
    bool fail(ReadErrorCode code, const char* at, std::string msg) {
        return failAt(code, offsetOf(at), std::move(msg));
    }
    bool failAt(ReadErrorCode code, std::uint64_t at, std::string msg);
    bool failNonCharacter(const char* at) {
        return fail(ReadErrorCode::Syntax, at,
                    at[2] == '\xBE' ? "U+FFFE, which XML does not allow" : "U+FFFF, which XML does not allow");
    }
    [[nodiscard]] std::uint64_t offsetOf(const char* p) const noexcept {
        return _abs + static_cast<std::uint64_t>(p - _b);
    }
    [[nodiscard]] const char* at(std::uint64_t offset) const noexcept { return _b + (offset - _abs); }
    /// Moves the window's bytes from `keep` on to its front and reads after them;
    /// with `grow`, the window first doubles when they fill half of it.
    bool refill(const char* keep, bool grow);
    /// Whether the failure just recorded may be the window's doing.
    [[nodiscard]] bool windowMayDecide() const noexcept;
    /// Runs step from _p; a failure the window may decide runs it again on more input.
    template <class Step>
    bool retrying(Step step);
    bool begin();
    template <bool kRange>
    bool steps(std::ptrdiff_t low, bool& stopped);
    bool topLevelStep();
    bool trailerStep(bool& end);
    std::uint32_t storeText(const char* from, std::size_t len, bool decode, std::uint32_t& outLen);
    std::uint32_t internKey(const char* from, std::size_t len, bool decode);
    bool knownKey(std::uint32_t& id);
    struct Successors;
    Successors& successorsOf(std::uint32_t key) noexcept {
        return _successors[(key == kMaxKeys ? 0 : key + 1) & (kRemembered - 1)];
    }
    [[nodiscard]] bool textFits(std::size_t n) const noexcept { return _text.used() + n <= _textLimit; }
    bool startsWith(const char* q, std::string_view lit) const {
        return static_cast<std::size_t>(_end - q) >= lit.size() && !std::memcmp(q, lit.data(), lit.size());
    }
    /// The input ends inside what began at `start`: reported where it began, since that is
    /// where a cut file still shows something.
    bool failEnd(std::string_view what, const char* start) { return failEndAt(what, offsetOf(start)); }
    bool failEndAt(std::string_view what, std::uint64_t start) {
        return failAt(ReadErrorCode::Truncated, start, "input ends inside " + std::string(what));
    }
    /// Markup at q cut by the end of the input ("<", "<!-", "<![CD"): true, with the
    /// error set; false when it is something else.
    bool failCutMarkup(const char* q) {
        const std::string_view rest(q, static_cast<std::size_t>(_end - q));
        if (rest.size() < 2) return !failEnd("a tag", q);
        if (std::string_view("<!--").starts_with(rest)) return !failEnd("a comment", q);
        if (std::string_view("<![CDATA[").starts_with(rest)) return !failEnd("a CDATA section", q);
        if (std::string_view("<!DOCTYPE").starts_with(rest)) return !failEnd("the DOCTYPE", q);
        if (rest.find('>') == std::string_view::npos) return !failEnd("a tag", q);
        return false;
    }
    /// The same inside the element whose name is `name` (its '<' is just before it).
    bool failEndInElement(const char* name, std::size_t len) {
        return failEnd("<" + std::string(name, len) + ">", name - 1);
    }

    void skipWs() {
#ifdef __SSE2__
        // A value follows its key at once; indentation is a handful of bytes before the
        // other tags: 16 at a time, which the window's tail allows anywhere up to its NUL.
        if (*_p == '<') return;
        const __m128i sp = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'),
                      cr = _mm_set1_epi8('\r');
        for (;;) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(_p));
            const __m128i ws = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, sp), _mm_cmpeq_epi8(x, tab)),
                                            _mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr)));
            const auto other = ~static_cast<unsigned>(_mm_movemask_epi8(ws)) & 0xFFFFu;
            if (other) {
                _p += std::countr_zero(other);
                return;
            }
            _p += 16;
        }
#else
        while (cls(_p) & kWs) ++_p;
#endif
    }
    bool skipMisc(bool& skipped);  // one comment or PI at _p
    bool prolog();
    bool skipComment(const char*& q);
    bool skipPi(const char*& q);
    bool skipCdata(const char*& q);
    bool skipDoctype();
    bool checkChars(const char* from, const char* to);
    bool startTagRest(bool& selfClosing, const char* tagStart);
    bool expectClose(const char* name, std::size_t len);
    bool readName(const char*& name, std::size_t& len, const char* tagStart);
    bool element();
    bool closeTag();
    bool text(const char* name, std::size_t nameLen, std::uint32_t& off, std::uint32_t& len, bool& pending);
    bool scalarContent(const char* name, std::size_t nameLen, const char*& from, const char*& to);
    bool pushValue(const Node& n);
    bool pushScalar(Type t, std::uint64_t bits, std::uint32_t flags = 0);
    bool pushKey(const Node& n);
    bool placeCheck(Tag tag, const char* at, const char* name, std::size_t nl);
    bool placeCheckSlow(Tag tag, const char* at, const char* name, std::size_t nl);
    bool fastTag(Tag& tag, const char*& name, std::size_t& nl, bool& selfClosing);
    bool fastClose(const char* name, std::size_t nl);
    bool openContainer(FrameKind kind, const char* at);
    bool commit();

    const XmlInput& _in;
    std::unique_ptr<char[]> _window;
    std::size_t _windowBytes = 0;  // room, the sentinel aside
    char* _b = nullptr;            // the window's first byte, input offset _abs
    const char* _p = nullptr;
    const char* _end = nullptr;  // the window's end; *_end is a NUL
    std::uint64_t _abs = 0;
    bool _eof = false;  // the window's end is the input's
    TextArena _text;    // one mapping as large as the input
    KeyTable _keys;
    NodeArena _ownArena;
    NodeArena& _arena;
    RangeRead* _range;  // null for the whole input
    // A range writes text only below where the next begins: a step that runs past it
    // fails the range, before its text could reach the next range's.
    std::uint64_t _textLimit = UINT64_MAX;
    std::uint32_t _depthSeen = 0;  // a range's own frames, deepest since its last unknown-level close
    NodeStack _stack;
    std::vector<Frame> _frames;
    struct Successors {
        std::uint32_t first = kMaxKeys, second = kMaxKeys;  // the later first
    };
    // By the previous key's number + 1 ([0]: none) modulo the table's size: the keys that
    // followed it lately.
    std::vector<Successors> _successors = std::vector<Successors>(kRemembered);
    std::vector<std::uint64_t> _rawKeys;  // bit per key number: once written with nothing to decode
    std::uint32_t _prevKey = kMaxKeys;
    struct Span {
        std::uint32_t offset = 0, length = UINT32_MAX;
    };
    // By key number modulo the table's size: the text last stored under it.
    std::vector<Span> _lastText = std::vector<Span>(kRemembered);
    KeyMerger _merger;
    ReadError _err;
    bool _done = false;
};

bool XmlReader::failAt(ReadErrorCode code, std::uint64_t at, std::string msg) {
    _err.code = code;
    _err.message = std::move(msg);
    _err.byteOffset = at;
    return false;
}

void XmlReader::locateError() {
    if (_err.code == ReadErrorCode::Io || _err.code == ReadErrorCode::OutOfMemory) return;
    // Line ends are "\n", "\r\n" and a lone "\r"; counted again from the input's start.
    std::uint32_t line = 1;
    std::uint64_t lineStart = 0;
    std::vector<char> piece(std::size_t{64} << 10);
    char last = 0;
    for (std::uint64_t off = 0; off < _err.byteOffset;) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), _err.byteOffset - off));
        long long got = _in.readAt(piece.data(), want, off);
        if (got <= 0) break;
        for (long long i = 0; i < got; ++i) {
            char c = piece[static_cast<std::size_t>(i)];
            if (last == '\r' && c != '\n') {
                ++line;
                lineStart = off + static_cast<std::uint64_t>(i);
            }
            if (c == '\n') {
                ++line;
                lineStart = off + static_cast<std::uint64_t>(i) + 1;
            }
            last = c;
        }
        off += static_cast<std::uint64_t>(got);
    }
    if (last == '\r') {
        // A "\r" just before the error ends a line unless "\n" follows it.
        char next = 0;
        if (_in.readAt(&next, 1, _err.byteOffset) != 1 || next != '\n') {
            ++line;
            lineStart = _err.byteOffset;
        }
    }
    _err.line = line;
    _err.column = static_cast<std::uint32_t>(_err.byteOffset - lineStart) + 1;
}

bool XmlReader::refill(const char* keep, bool grow) {
    const std::size_t kept = static_cast<std::size_t>(_end - keep);
    if (grow && kept * 2 > _windowBytes) {
        std::size_t bytes = _windowBytes * 2;
        auto bigger = newWindow(bytes);
        std::memcpy(bigger.get(), keep, kept);
        _window = std::move(bigger);
        _windowBytes = bytes;
    } else if (kept && keep != _window.get()) {
        std::memmove(_window.get(), keep, kept);
    }
    const std::uint64_t pOffset = _p ? offsetOf(_p) : 0;
    _abs += static_cast<std::uint64_t>(keep - _b);
    _b = _window.get();
    std::size_t have = kept;
    while (have < _windowBytes && !_eof) {
        long long got = _in.readAt(_b + have, _windowBytes - have, _abs + have);
        if (got < 0) return failAt(ReadErrorCode::Io, 0, std::strerror(errno));
        if (got == 0) _eof = true;
        have += static_cast<std::size_t>(got);
        if (_abs + have >= _in.size) _eof = true;
    }
    _end = _b + have;
    _b[have] = '\0';
    _p = pOffset >= _abs ? at(pOffset) : _b;
    return true;
}

// The most a decision looks past the byte an error names (an entity, "<![CDATA[", a
// date, a UTF-8 sequence), with room to spare.
constexpr std::uint64_t kLookahead = 64;

bool XmlReader::windowMayDecide() const noexcept {
    if (_eof) return false;
    switch (_err.code) {
    case ReadErrorCode::Io:
    case ReadErrorCode::OutOfMemory:
    case ReadErrorCode::TooLarge:
    case ReadErrorCode::TooDeep: return false;
    case ReadErrorCode::Truncated: return true;
    default: return _err.byteOffset + kLookahead >= offsetOf(_end);
    }
}

template <class Step>
bool XmlReader::retrying(Step step) {
    for (;;) {
        const std::uint64_t start = offsetOf(_p);
        if (step()) return true;
        if (!windowMayDecide()) return false;
        _err = ReadError{};
        _p = at(start);
        if (!refill(_p, true)) return false;
    }
}

// A dictionary entry's text that equals the last text under the same key (a kind, a
// genre, an album's artist in track after track) is stored once. Texts are remembered
// by key number modulo a small table: a key sharing a slot only costs a repeat's saving.
std::uint32_t XmlReader::storeText(const char* from, std::size_t len, bool decode, std::uint32_t& outLen) {
    const Frame& f = _frames.back();
    if (!textFits(len + kMaxLengthBytes)) return UINT32_MAX;
    Span* last =
        f.kind == FrameKind::Dict && f.haveKey ? &_lastText[_stack[_stack.size() - 1].a & (kRemembered - 1)] : nullptr;
    // Compared before the copy when there is nothing to decode, after it otherwise.
    const std::size_t bound = len;
    const char* text = from;
    if (decode) {
        char* out = _text.textEnd(bound);
        std::memcpy(out, from, len);
        len = decodeText(out, len);
        text = out;
    }
    outLen = static_cast<std::uint32_t>(len);
    if (last && last->length == len && sameBytes(_text.at(last->offset) + lengthBytes(len), text, len))
        return last->offset;
    if (!decode) std::memcpy(_text.textEnd(bound), from, len);
    const std::uint32_t off = _text.keepText(len, bound);
    if (last) *last = Span{off, static_cast<std::uint32_t>(len)};
    return off;
}

// A library repeats a few dozen key texts in every track: each is stored once, in the
// key table; an entity-bearing key is decoded first, at the text arena's free end.
// Dictionaries of one kind list their keys in one order, some left out, so the two keys
// that followed the previous one lately are tried first (see knownKey), without a hash.
std::uint32_t XmlReader::internKey(const char* from, std::size_t len, bool decode) {
    std::string_view key(from, len);
    if (decode && !textFits(len)) return kMaxKeys + 1;
    if (decode) {
        char* out = _text.end();
        std::memcpy(out, from, len);
        key = std::string_view(out, decodeText(out, len));
    }
    Successors& next = successorsOf(_prevKey);
    std::uint32_t id;
    if (next.first < kMaxKeys && sameText(_keys.text(next.first), key)) {
        id = next.first;
    } else if (next.second < kMaxKeys && sameText(_keys.text(next.second), key)) {
        id = next.second;
        std::swap(next.first, next.second);
    } else {
        id = _keys.intern(key);
        if (id >= kMaxKeys) return id;
        next.second = next.first;
        next.first = id;
    }
    if (!decode) {
        if (id / 64 >= _rawKeys.size()) _rawKeys.resize(std::max<std::size_t>(id / 64 + 1, 2 * _rawKeys.size()), 0);
        _rawKeys[id / 64] |= std::uint64_t{1} << (id % 64);
    }
    return _prevKey = id;
}

// The key at _p when it is one of the two predicted ones, written as it was once before
// with nothing to decode, and closed by "</key>": those bytes passed every check then,
// so they need no scan now. Nothing is consumed otherwise.
inline bool XmlReader::knownKey(std::uint32_t& id) {
    Successors& next = successorsOf(_prevKey);
    constexpr std::uint64_t kClose = word("</key>");
    for (int later = 0; later < 2; ++later) {
        const std::uint32_t k = later ? next.second : next.first;
        if (k >= kMaxKeys || k / 64 >= _rawKeys.size() || !(_rawKeys[k / 64] >> (k % 64) & 1)) continue;
        const std::string_view text = _keys.text(k);
        if (static_cast<std::size_t>(_end - _p) < text.size() + 8 || (load64(_p + text.size()) & maskOf(6)) != kClose ||
            !sameBytes(_p, text.data(), text.size()))
            continue;
        _p += text.size() + 6;
        if (later) std::swap(next.first, next.second);
        id = _prevKey = k;
        return true;
    }
    return false;
}

void XmlReader::handTextTo(Document& doc) noexcept {
    _arena.stopPrefault();  // it may be faulting in the text's pages
    _text.handTo(doc, _in.size);
}

// Comments, PIs, CDATA and the DOCTYPE are checked like text: UTF-8 and no controls.
bool XmlReader::checkChars(const char* from, const char* to) {
    auto* p = reinterpret_cast<const unsigned char*>(from);
    auto* e = reinterpret_cast<const unsigned char*>(to);
    while (p < e) {
        unsigned c = *p;
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return fail(ReadErrorCode::Syntax, reinterpret_cast<const char*>(p), "control character in markup");
            ++p;
            continue;
        }
        std::size_t n = utf8SequenceLength(p, e);
        if (!n) return fail(ReadErrorCode::BadUtf8, reinterpret_cast<const char*>(p), "invalid UTF-8");
        if (isXmlNonCharacter(p, n)) return failNonCharacter(reinterpret_cast<const char*>(p));
        p += n;
    }
    return true;
}

bool XmlReader::skipComment(const char*& q) {
    const char* start = q;
    auto* e = static_cast<const char*>(memmem(q + 4, static_cast<std::size_t>(_end - q - 4), "-->", 3));
    if (!e) return fail(ReadErrorCode::Truncated, start, "input ends inside a comment");
    if (!checkChars(q + 4, e)) return false;
    q = e + 3;
    return true;
}

bool XmlReader::skipPi(const char*& q) {
    const char* start = q;
    auto* e = static_cast<const char*>(memmem(q + 2, static_cast<std::size_t>(_end - q - 2), "?>", 2));
    if (!e) return fail(ReadErrorCode::Truncated, start, "input ends inside a processing instruction");
    if (!checkChars(q + 2, e)) return false;
    q = e + 2;
    return true;
}

bool XmlReader::skipCdata(const char*& q) {
    const char* start = q;
    auto* e = static_cast<const char*>(memmem(q + 9, static_cast<std::size_t>(_end - q - 9), "]]>", 3));
    if (!e) return fail(ReadErrorCode::Truncated, start, "input ends inside a CDATA section");
    if (!checkChars(q + 9, e)) return false;
    q = e + 3;
    return true;
}

bool XmlReader::skipMisc(bool& skipped) {
    skipped = false;
    if (_p[0] != '<') return true;
    if (_p[1] == '!' && _p[2] == '-' && _p[3] == '-') {
        skipped = true;
        return skipComment(_p);
    }
    if (_p[1] == '?') {
        skipped = true;
        return skipPi(_p);
    }
    return true;
}

// The DOCTYPE is skipped, internal subset included, and never resolved.
bool XmlReader::skipDoctype() {
    const char* start = _p;
    const char* q = _p + 9;
    int depth = 0;
    for (;;) {
        char c = *q;
        if (q == _end) return fail(ReadErrorCode::Truncated, start, "input ends inside the DOCTYPE");
        if (c == '"' || c == '\'') {
            auto* e = static_cast<const char*>(std::memchr(q + 1, c, static_cast<std::size_t>(_end - q - 1)));
            if (!e) return fail(ReadErrorCode::Truncated, start, "input ends inside the DOCTYPE");
            q = e + 1;
        } else if (c == '<' && q[1] == '!' && q[2] == '-' && q[3] == '-') {
            if (!skipComment(q)) return false;
        } else if (c == '[') {
            ++depth;
            ++q;
        } else if (c == ']') {
            --depth;
            ++q;
        } else if (c == '>' && depth <= 0) {
            if (!checkChars(start, q)) return false;
            _p = q + 1;
            return true;
        } else {
            ++q;
        }
    }
}

bool XmlReader::prolog() {
    if (static_cast<std::size_t>(_end - _p) >= 3 && !std::memcmp(_p, "\xEF\xBB\xBF", 3)) _p += 3;
    else if (_end - _p >= 2 && ((unsigned char)_p[0] == 0xFF || (unsigned char)_p[0] == 0xFE) &&
             ((unsigned char)_p[1] == 0xFE || (unsigned char)_p[1] == 0xFF))
        return fail(ReadErrorCode::BadUtf8, _p, "input is UTF-16, only UTF-8 is read");
    if (startsWith(_p, "<?xml") && (cls(_p + 5) & kWs)) {
        const char* start = _p;
        if (!skipPi(_p)) return false;
        std::string_view decl(start, static_cast<std::size_t>(_p - start));
        std::size_t e = decl.find("encoding");
        if (e != std::string_view::npos) {
            std::size_t q = decl.find_first_of("\"'", e);
            if (q != std::string_view::npos) {
                std::size_t qe = decl.find(decl[q], q + 1);
                std::string enc(decl.substr(q + 1, qe == std::string_view::npos ? 0 : qe - q - 1));
                for (auto& ch : enc) ch = static_cast<char>(ch | 0x20);
                if (enc != "utf-8" && enc != "utf8" && enc != "us-ascii")
                    return fail(ReadErrorCode::Syntax, start + q + 1, "unsupported encoding \"" + enc + "\"");
            }
        }
    }
    bool seenDoctype = false;
    for (;;) {
        skipWs();
        bool skipped;
        if (!skipMisc(skipped)) return false;
        if (skipped) continue;
        if (!seenDoctype && startsWith(_p, "<!DOCTYPE")) {
            seenDoctype = true;
            if (!skipDoctype()) return false;
            continue;
        }
        return true;
    }
}

bool XmlReader::readName(const char*& name, std::size_t& len, const char* tagStart) {
    name = _p;
    while (cls(_p) & kName) ++_p;
    len = static_cast<std::size_t>(_p - name);
    // A name that runs to the end may be cut short: it is no name to judge.
    if (_p == _end) return failEnd("a tag name", tagStart);
    if (len == 0) return fail(ReadErrorCode::Syntax, _p, "malformed tag");
    return true;
}

// After an element's name: attributes (skipped), then ">" or "/>".
bool XmlReader::startTagRest(bool& selfClosing, const char* tagStart) {
    for (;;) {
        skipWs();
        char c = *_p;
        if (c == '>') {
            ++_p;
            selfClosing = false;
            return true;
        }
        if (c == '/' && _p[1] == '>') {
            _p += 2;
            selfClosing = true;
            return true;
        }
        if (_p == _end || (c == '/' && _p + 1 == _end)) return failEnd("a tag", tagStart);
        if (!(cls(_p) & kName)) return fail(ReadErrorCode::Syntax, _p, "malformed tag");
        while (cls(_p) & kName) ++_p;
        skipWs();
        if (*_p != '=')
            return _p == _end ? failEnd("a tag", tagStart) : fail(ReadErrorCode::Syntax, _p, "malformed attribute");
        ++_p;
        skipWs();
        char q = *_p;
        if (q != '"' && q != '\'')
            return _p == _end ? failEnd("a tag", tagStart) : fail(ReadErrorCode::Syntax, _p, "malformed attribute");
        const char* v = _p + 1;
        auto* e = static_cast<const char*>(std::memchr(v, q, static_cast<std::size_t>(_end - v)));
        if (!e) return failEnd("a tag", tagStart);
        if (std::memchr(v, '<', static_cast<std::size_t>(e - v)))
            return fail(ReadErrorCode::Syntax, v, "'<' in an attribute");
        if (!checkChars(v, e)) return false;
        _p = e + 1;
    }
}

bool XmlReader::expectClose(const char* name, std::size_t len) {
    const char* at = _p;
    if (_p[0] == '<' && _p[1] == '/' && static_cast<std::size_t>(_end - _p - 2) >= len &&
        !std::memcmp(_p + 2, name, len) && !(cls(_p + 2 + len) & kName)) {
        _p += 2 + len;
        skipWs();
        if (*_p == '>') {
            ++_p;
            return true;
        }
        if (_p == _end) return failEnd("a tag", at);
        return fail(ReadErrorCode::Syntax, _p, "malformed closing tag");
    }
    if (_p == _end) return failEndInElement(name, len);
    if (_p[0] == '<' && _p[1] == '/') {
        _p += 2;
        const char* n;
        std::size_t nl;
        if (!readName(n, nl, at)) return false;
        return fail(ReadErrorCode::UnbalancedTag, at,
                    "closing tag </" + std::string(n, nl) + "> does not match <" + std::string(name, len) + ">");
    }
    if (failCutMarkup(at)) return false;
    return fail(ReadErrorCode::Syntax, at, "expected </" + std::string(name, len) + ">");
}

// The content of <string> or <key>: checked, not yet decoded.
bool XmlReader::text(const char* name, std::size_t nameLen, std::uint32_t& off, std::uint32_t& len, bool& pending) {
    const char* start = _p;
    const char* q = _p;
    pending = false;
    for (;;) {
#ifdef __SSE2__
        // 16 bytes at a time to the next '<', '&', control (tab and line feed included,
        // sorted out below) or byte >= 0x80 (a signed compare with 0x20 catches both);
        // the window's NUL stops it.
        {
            const __m128i lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&'), sp = _mm_set1_epi8(0x20);
            for (;;) {
                __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
                __m128i stop =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, lt), _mm_cmpeq_epi8(x, amp)), _mm_cmplt_epi8(x, sp));
                auto m = static_cast<unsigned>(_mm_movemask_epi8(stop));
                if (m) {
                    q += std::countr_zero(m);
                    break;
                }
                q += 16;
            }
        }
#else
        while (!(cls(q) & kTextStop)) ++q;
#endif
        char c = *q;
        if (c == '\t' || c == '\n') {
            ++q;
            continue;
        }
        if (c == '<') {
            if (q[1] == '/') break;
            if (q[1] == '!' && q[2] == '-' && q[3] == '-') {
                if (!skipComment(q)) return false;
            } else if (startsWith(q, "<![CDATA[")) {
                if (!skipCdata(q)) return false;
            } else if (q[1] == '?') {
                if (!skipPi(q)) return false;
            } else {
                if (failCutMarkup(q)) return false;
                return fail(ReadErrorCode::Syntax, q, "element inside <" + std::string(name, nameLen) + ">");
            }
            pending = true;
        } else if (c == '&') {
            std::size_t n = entityLength(q);
            if (!n && !std::memchr(q, ';', static_cast<std::size_t>(_end - q))) return failEndInElement(name, nameLen);
            if (!n) return fail(ReadErrorCode::BadEntity, q, "unknown entity or bad character reference");
            q += n;
            pending = true;
        } else if (c == '\r') {
            ++q;
            pending = true;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            std::size_t n = utf8SequenceLength(reinterpret_cast<const unsigned char*>(q),
                                               reinterpret_cast<const unsigned char*>(_end));
            if (!n) return fail(ReadErrorCode::BadUtf8, q, "invalid UTF-8");
            if (isXmlNonCharacter(reinterpret_cast<const unsigned char*>(q), n)) return failNonCharacter(q);
            q += n;
        } else if (q == _end) {
            return failEndInElement(name, nameLen);
        } else {
            return fail(ReadErrorCode::Syntax, q, "control character in text");
        }
    }
    off = static_cast<std::uint32_t>(start - _b);
    len = static_cast<std::uint32_t>(q - start);
    _p = q;
    return fastClose(name, nameLen) || expectClose(name, nameLen);
}

// "</name>" exactly, at _p; false (nothing consumed) for any other form.
inline bool XmlReader::fastClose(const char* name, std::size_t nl) {
    // name lies in the open tag, well before _end, so 8 bytes there can be loaded.
    if (nl > 8 || _end - _p < 11 || _p[0] != '<' || _p[1] != '/' || _p[2 + nl] != '>' ||
        ((load64(_p + 2) ^ load64(name)) & maskOf(nl)) != 0)
        return false;
    _p += nl + 3;
    return true;
}

// The content of a number, date or data element: everything up to the next '<'.
bool XmlReader::scalarContent(const char* name, std::size_t nameLen, const char*& from, const char*& to) {
    from = _p;
    auto* e = static_cast<const char*>(std::memchr(_p, '<', static_cast<std::size_t>(_end - _p)));
    if (!e) return failEndInElement(name, nameLen);
    to = e;
    _p = e;
    return true;
}

inline bool XmlReader::pushValue(const Node& n) {
    Frame& f = _frames.back();
    f.haveKey = false;
    if (!_stack.push(n)) return fail(ReadErrorCode::TooLarge, _p, "too many values");
    return true;
}

inline bool XmlReader::pushScalar(Type t, std::uint64_t bits, std::uint32_t flags) {
    Node n;
    if (inlineScalar(t, bits, flags, n)) return pushValue(n);
    if (!textFits(sizeof bits)) return fail(ReadErrorCode::TooLarge, _p, "text past the range");
    return pushValue(makeNode(t, _text.keepWide(bits), flags));
}

inline bool XmlReader::pushKey(const Node& n) {
    Frame& f = _frames.back();
    f.haveKey = true;
    // Marked, so that a range's unknown-level keys are known from strings (packing drops it).
    if (!_stack.push(Node{n.word | kLevelKey, n.a})) return fail(ReadErrorCode::TooLarge, _p, "too many values");
    return true;
}

bool XmlReader::openContainer(FrameKind kind, const char* at) {
    if (_frames.size() > kMaxDepth)
        return fail(ReadErrorCode::TooDeep, at, "nesting deeper than " + std::to_string(kMaxDepth));
    _frames.push_back(Frame{kind, false, static_cast<std::uint32_t>(_stack.size()), offsetOf(at), 0});
    _depthSeen = std::max(_depthSeen, static_cast<std::uint32_t>(_frames.size() - 1));
    if (kind == FrameKind::Dict) _prevKey = kMaxKeys;
    return true;
}

bool XmlReader::commit() {
    Frame f = _frames.back();
    _frames.pop_back();
    std::size_t n = _stack.size() - f.base;
    Node* children = _stack.data() + f.base;
    std::size_t count = n;
    if (f.kind == FrameKind::Dict) {
        std::size_t entries = n / 2;
        // Keys are numbered once per text, so equal numbers are equal keys.
        entries = _merger.merge(children, entries, _keys.size());
        packEntries(children, entries);
        count = entries;
    }
    if (!_arena.hasRoom(count + 1)) return failAt(ReadErrorCode::TooLarge, f.open, "too many values");
    const Node container =
        _arena.appendContainer(f.kind == FrameKind::Dict ? Type::Dictionary : Type::Array, children, count);
    _stack.resize(f.base);
    return pushValue(container);
}

// Whether an element `tag` may stand here; errors name it as written.
inline bool XmlReader::placeCheck(Tag tag, const char* at, const char* name, std::size_t nl) {
    const Frame& f = _frames.back();
    if (tag != Tag::Plist && ((f.kind == FrameKind::Dict && (tag == Tag::Key) != f.haveKey) ||
                              (f.kind == FrameKind::Array && tag != Tag::Key)))
        return true;
    return placeCheckSlow(tag, at, name, nl);
}

bool XmlReader::placeCheckSlow(Tag tag, const char* at, const char* name, std::size_t nl) {
    Frame& f = _frames.back();
    if (f.kind == FrameKind::Unknown) {
        // Judged when the ranges are joined; <plist> never fits inside a value.
        if (tag == Tag::Plist) return fail(ReadErrorCode::Syntax, at, "<plist> inside a value");
        return true;
    }
    if (f.kind == FrameKind::Dict) {
        if (tag == Tag::Key) {
            if (f.haveKey) return fail(ReadErrorCode::KeyWithoutValue, at, "key without a value");
        } else if (!f.haveKey) {
            return fail(ReadErrorCode::Syntax, at, "expected <key> in <dict>, found <" + std::string(name, nl) + ">");
        }
    } else if (f.kind == FrameKind::Bare || f.kind == FrameKind::Plist) {
        if (_stack.size() > f.base)
            return fail(f.kind == FrameKind::Bare ? ReadErrorCode::TrailingData : ReadErrorCode::Syntax, at,
                        "more than one value at the top level");
        if (tag == Tag::Key) return fail(ReadErrorCode::Syntax, at, "<key> outside a dictionary");
    } else if (tag == Tag::Key) {
        return fail(ReadErrorCode::Syntax, at, "<key> outside a dictionary");
    }
    if (tag == Tag::Plist) return fail(ReadErrorCode::Syntax, at, "<plist> inside a value");
    return true;
}

// The common start tags, without attributes or inner white space, at _p ('<').
// On a match _p is past the tag; otherwise nothing is consumed.
inline bool XmlReader::fastTag(Tag& tag, const char*& name, std::size_t& nl, bool& selfClosing) {
    if (_end - _p < 9) return false;
    std::uint64_t w = load64(_p + 1);
    auto is = [&](std::uint64_t lit, std::size_t n) { return (w & maskOf(n)) == lit; };
    std::size_t len;  // of the tag after '<'
    selfClosing = false;
    switch (_p[1]) {
    case 'k':
        if (!is(word("key>"), 4)) return false;
        tag = Tag::Key, nl = 3, len = 4;
        break;
    case 's':
        if (!is(word("string>"), 7)) return false;
        tag = Tag::String, nl = 6, len = 7;
        break;
    case 'i':
        if (!is(word("integer>"), 8)) return false;
        tag = Tag::Integer, nl = 7, len = 8;
        break;
    case 'd':
        if (is(word("dict>"), 5)) tag = Tag::Dict;
        else if (is(word("date>"), 5)) tag = Tag::Date;
        else if (is(word("data>"), 5)) tag = Tag::Data;
        else return false;
        nl = 4, len = 5;
        break;
    case 't':
        if (!is(word("true/>"), 6)) return false;
        tag = Tag::True, nl = 4, len = 6, selfClosing = true;
        break;
    case 'f':
        if (!is(word("false/>"), 7)) return false;
        tag = Tag::False, nl = 5, len = 7, selfClosing = true;
        break;
    case 'a':
        if (!is(word("array>"), 6)) return false;
        tag = Tag::Array, nl = 5, len = 6;
        break;
    case 'r':
        if (!is(word("real>"), 5)) return false;
        tag = Tag::Real, nl = 4, len = 5;
        break;
    default: return false;
    }
    name = _p + 1;
    _p += 1 + len;
    return true;
}

bool XmlReader::element() {
    const char* at = _p;
    const char* name;
    std::size_t nl;
    Tag tag;
    bool selfClosing;
    if (fastTag(tag, name, nl, selfClosing)) {
        if (!placeCheck(tag, at, name, nl)) return false;
    } else {
        ++_p;
        if (!readName(name, nl, at)) return false;
        tag = tagOf(name, nl);
        if (tag == Tag::Unknown)
            return fail(ReadErrorCode::UnknownTag, at, "unknown tag <" + std::string(name, nl) + ">");
        if (!placeCheck(tag, at, name, nl)) return false;
        if (!startTagRest(selfClosing, at)) return false;
    }
    switch (tag) {
    case Tag::Key:
    case Tag::String: {
        if (tag == Tag::Key && !selfClosing) {
            std::uint32_t id;
            if (knownKey(id)) return pushKey(makeNode(Type::String, id));
        }
        std::uint32_t off = 0, len = 0;
        bool pending = false;
        if (!selfClosing && !text(name, nl, off, len, pending)) return false;
        if (tag == Tag::Key) {
            // A key node holds the key's number until its dictionary closes.
            std::uint32_t id = internKey(_b + off, len, pending);
            if (id >= kMaxKeys)
                return fail(ReadErrorCode::TooLarge, _p, "more distinct keys than a document can number");
            return pushKey(makeNode(Type::String, id));
        }
        std::uint32_t storedLen = 0;
        const std::uint32_t stored = storeText(_b + off, len, pending, storedLen);
        if (stored == UINT32_MAX) return fail(ReadErrorCode::TooLarge, _p, "text past the range");
        return pushValue(makeNode(Type::String, stored));
    }
    case Tag::True:
    case Tag::False:
        if (!selfClosing && !expectClose(name, nl)) return false;
        return pushValue(makeNode(Type::Boolean, tag == Tag::True ? 1 : 0));
    case Tag::Dict:
    case Tag::Array:
        if (selfClosing)
            return pushValue(_arena.appendContainer(tag == Tag::Dict ? Type::Dictionary : Type::Array, nullptr, 0));
        return openContainer(tag == Tag::Dict ? FrameKind::Dict : FrameKind::Array, at);
    case Tag::Data: {
        if (selfClosing) {
            if (!textFits(1)) return fail(ReadErrorCode::TooLarge, _p, "text past the range");
            return pushValue(makeNode(Type::Data, _text.keepText(0, 0)));
        }
        const char *from = nullptr, *to = nullptr;
        if (!scalarContent(name, nl, from, to)) return false;
        std::size_t length, badAt;
        if (!base64DecodedLength(std::string_view(from, static_cast<std::size_t>(to - from)), length, badAt))
            return fail(ReadErrorCode::BadBase64, from + badAt, "bad base64 data");
        if (!expectClose(name, nl)) return false;
        if (!textFits(static_cast<std::size_t>(to - from) + kMaxLengthBytes))
            return fail(ReadErrorCode::TooLarge, _p, "text past the range");
        char* out = _text.textEnd(length);
        std::memcpy(out, from, static_cast<std::size_t>(to - from));
        const std::size_t decoded = base64Decode(std::string_view(out, static_cast<std::size_t>(to - from)), out);
        return pushValue(makeNode(Type::Data, _text.keepText(decoded, length)));
    }
    case Tag::Integer: {
        if (selfClosing) return fail(ReadErrorCode::BadNumber, at, "empty <integer>");
        {
            // Up to 18 digits cannot overflow; anything else is left to the full check.
            const char* q = _p;
            bool neg = *q == '-';
            q += neg || *q == '+';
            const char* digits = q;
            std::uint64_t v = 0;
            for (unsigned d; (d = static_cast<unsigned>(*q - '0')) <= 9 && q - digits < 18; ++q) v = v * 10 + d;
            if (q != digits && *q == '<') {
                const char* content = _p;
                _p = q;
                if (fastClose(name, nl)) return pushScalar(Type::Integer, neg ? ~v + 1 : v);
                _p = content;
            }
        }
        const char *from = nullptr, *to = nullptr;
        if (!scalarContent(name, nl, from, to)) return false;
        const char* q = from;
        bool neg = false;
        if (q < to && (*q == '-' || *q == '+')) neg = *q++ == '-';
        if (q == to) return fail(ReadErrorCode::BadNumber, from, "bad integer");
        std::uint64_t v = 0;
        for (; q < to; ++q) {
            unsigned d = static_cast<unsigned>(*q - '0');
            if (d > 9) return fail(ReadErrorCode::BadNumber, q, "bad integer");
            if (v > (UINT64_MAX - d) / 10) return fail(ReadErrorCode::BadNumber, from, "integer out of 64-bit range");
            v = v * 10 + d;
        }
        std::uint32_t flags = 0;
        if (neg) {
            if (v > (std::uint64_t{1} << 63))
                return fail(ReadErrorCode::BadNumber, from, "integer out of 64-bit range");
            v = ~v + 1;
        } else if (v > static_cast<std::uint64_t>(INT64_MAX)) {
            flags = kBigUnsigned;
        }
        if (!expectClose(name, nl)) return false;
        return pushScalar(Type::Integer, v, flags);
    }
    case Tag::Real: {
        if (selfClosing) return fail(ReadErrorCode::BadNumber, at, "empty <real>");
        const char *from = nullptr, *to = nullptr;
        if (!scalarContent(name, nl, from, to)) return false;
        const char* q = from;
        if (q < to && *q == '+' && q + 1 < to && q[1] != '-') ++q;
        double d = 0;
        auto r = std::from_chars(q, to, d);
        if (r.ec == std::errc::result_out_of_range) {
            // Overflow and underflow read as the nearest double, as strtod does.
            d = std::strtod(std::string(q, to).c_str(), nullptr);
        } else if (r.ec != std::errc() || r.ptr != to || q == to) {
            return fail(ReadErrorCode::BadNumber, from, "bad real");
        }
        if (!expectClose(name, nl)) return false;
        return pushScalar(Type::Real, doubleBits(d));
    }
    case Tag::Date: {
        if (selfClosing) return fail(ReadErrorCode::BadDate, at, "empty <date>");
        const char *from = nullptr, *to = nullptr;
        double secs;
        // A well-formed date holds no '<', so it is the whole content when '<' follows it.
        if (_end - _p > 20 && _p[20] == '<' && parseDate(std::string_view(_p, 20), secs)) {
            _p += 20;
            if (!fastClose(name, nl) && !expectClose(name, nl)) return false;
            return pushScalar(Type::Date, doubleBits(secs));
        }
        if (!scalarContent(name, nl, from, to)) return false;
        if (!parseDate(std::string_view(from, static_cast<std::size_t>(to - from)), secs))
            return fail(ReadErrorCode::BadDate, from, "bad date (expected YYYY-MM-DDTHH:MM:SSZ)");
        if (!expectClose(name, nl)) return false;
        return pushScalar(Type::Date, doubleBits(secs));
    }
    default: break;
    }
    return fail(ReadErrorCode::UnknownTag, at, "unknown tag");
}

bool XmlReader::closeTag() {
    const char* at = _p;
    if (_end - _p >= 8) {
        Frame& f = _frames.back();
        std::uint64_t w = load64(_p);
        if (f.kind == FrameKind::Dict && !f.haveKey && (w & maskOf(7)) == word("</dict>")) {
            _p += 7;
            return commit();
        }
        if (f.kind == FrameKind::Array && w == word("</array>")) {
            _p += 8;
            return commit();
        }
    }
    _p += 2;
    const char* name;
    std::size_t nl;
    if (!readName(name, nl, at)) return false;
    skipWs();
    if (*_p != '>') return _p == _end ? failEnd("a tag", at) : fail(ReadErrorCode::Syntax, _p, "malformed closing tag");
    ++_p;
    Frame& f = _frames.back();
    Tag tag = tagOf(name, nl);
    std::string closing = "</" + std::string(name, nl) + ">";
    switch (f.kind) {
    case FrameKind::Dict:
        if (tag != Tag::Dict)
            return fail(ReadErrorCode::UnbalancedTag, at, "closing tag " + closing + " does not match <dict>");
        if (f.haveKey) return fail(ReadErrorCode::KeyWithoutValue, at, "key without a value");
        return commit();
    case FrameKind::Array:
        if (tag != Tag::Array)
            return fail(ReadErrorCode::UnbalancedTag, at, "closing tag " + closing + " does not match <array>");
        return commit();
    case FrameKind::Plist:
        if (tag != Tag::Plist)
            return fail(ReadErrorCode::UnbalancedTag, at, "closing tag " + closing + " does not match <plist>");
        if (_stack.empty()) return fail(ReadErrorCode::Empty, at, "<plist> holds no value");
        _done = true;
        return true;
    case FrameKind::Unknown:
        if (tag != Tag::Dict && tag != Tag::Array && tag != Tag::Plist) break;
        _range->closes.push_back(RangeRead::Close{tag == Tag::Dict    ? RangeFrame::Dict
                                                  : tag == Tag::Array ? RangeFrame::Array
                                                                      : RangeFrame::Plist,
                                                  static_cast<std::uint32_t>(_stack.size()), _depthSeen});
        _depthSeen = 0;
        _done = tag == Tag::Plist;
        return true;
    case FrameKind::Bare: break;
    }
    return fail(ReadErrorCode::UnbalancedTag, at, "unexpected closing tag " + closing);
}

// The prolog, through the top-level value's start ("<plist ...>" or the bare value's
// first byte): one step, since what it decides depends on what follows.
bool XmlReader::begin() {
    _frames.clear();
    if (_range && !_range->first) {
        _frames.push_back(Frame{FrameKind::Unknown, false, 0, offsetOf(_p), 0});
        return true;
    }
    if (!prolog()) return false;
    if (_p == _end) return _eof ? fail(ReadErrorCode::Empty, _p, "no value") : failEnd("the prolog", _p);
    if (startsWith(_p, "<plist") && !(cls(_p + 6) & kName)) {
        const char* at = _p;
        _p += 6;
        bool selfClosing;
        if (!startTagRest(selfClosing, at)) return false;
        if (selfClosing) return fail(ReadErrorCode::Empty, at, "<plist> holds no value");
        _frames.push_back(Frame{FrameKind::Plist, false, 0, offsetOf(at), 0});
    } else {
        // Whether this is "<plist" or a cut "<!DOCTYPE" takes a few bytes to see.
        if (!_eof && _end - _p < 16) return failEnd("the prolog", _p);
        _frames.push_back(Frame{FrameKind::Bare, false, 0, offsetOf(_p), 0});
    }
    return true;
}

// Inlined into the loop of steps, as it was when there was one loop: a call per step
// costs the whole read about a tenth.
[[gnu::always_inline]] inline bool XmlReader::topLevelStep() {
    if (*_p != '<') {
        if (_p == _end) {
            if (_frames.size() == 1 && _frames[0].kind == FrameKind::Unknown) {
                // Only a bare value may end so; the join tells.
                _range->ended = true;
                _done = true;
                return true;
            }
            if (_frames.size() == 1 && _frames[0].kind == FrameKind::Bare && !_stack.empty()) {
                _done = true;
                return true;
            }
            if (_frames.size() == 1 && _stack.empty()) return fail(ReadErrorCode::Empty, _p, "no value");
            return failEndAt(_frames.back().kind == FrameKind::Dict    ? "<dict>"
                             : _frames.back().kind == FrameKind::Array ? "<array>"
                                                                       : "<plist>",
                             _frames.back().open);
        }
        if (_frames.back().kind == FrameKind::Bare && !_stack.empty())
            return fail(ReadErrorCode::TrailingData, _p, "data after the value");
        if (*_p == '\0') return fail(ReadErrorCode::Syntax, _p, "NUL character");
        return fail(ReadErrorCode::Syntax, _p, "text outside a value");
    }
    char c = _p[1];
    if (c == '/') return closeTag();
    if (c == '!') {
        if (_p[2] == '-' && _p[3] == '-') return skipComment(_p);
        if (failCutMarkup(_p)) return false;
        if (startsWith(_p, "<![CDATA[")) return fail(ReadErrorCode::Syntax, _p, "CDATA section outside a string");
        return fail(ReadErrorCode::Syntax, _p, "misplaced declaration");
    }
    if (c == '?') return skipPi(_p);
    return element();
}

// After </plist>: only white space, comments and PIs.
bool XmlReader::trailerStep(bool& end) {
    skipWs();
    if (_p == _end) {
        end = true;
        return true;
    }
    bool skipped;
    if (!skipMisc(skipped)) return false;
    if (!skipped) return fail(ReadErrorCode::TrailingData, _p, "data after the value");
    return true;
}

bool XmlReader::run() {
    const std::size_t size =
        _range ? static_cast<std::size_t>(std::min<std::uint64_t>(_range->stop, _in.size) - _range->start) : _in.size;
    // Every value needs at least 6 bytes of markup ("<key/>"), a container's head more
    // than 7 children's, so this bound holds.
    const std::size_t bound = rangeNodeRoom(size);
    if (_range) _arena.borrow(*_range->sharedNodes, _range->nodeBase, bound);
    if ((!_range && !_arena.reserve(bound)) || !_stack.reserve(bound))
        return failAt(ReadErrorCode::OutOfMemory, 0, "out of memory");
    if (_range) {
        _text.borrow(*_range->sharedText, _range->start);
        _textLimit = std::min<std::uint64_t>(_range->stop, _in.size);
        _abs = _range->start;
    } else {
        // Decoded text is never longer than it was in the input.
        if (!_text.reserve(size + 1, false)) return failAt(ReadErrorCode::OutOfMemory, 0, "out of memory");
        // A library file holds a node per 50 bytes (an entry is one node) and 8-12% of its
        // bytes in text; low estimates keep the pages faulted ahead within what the document
        // keeps.
        _arena.prefault(size / 64, std::span<char>(_text.end(), size / 16));
    }
    if (!_range || _range->first) _arena.appendOne(Node{});  // the root's slot
    // A range's window is smaller: there is one per thread.
    _windowBytes = std::max<std::size_t>(_range ? std::min(_in.pieceBytes, kRangePieceBytes) : _in.pieceBytes, 1);
    // A small file (a bundle's Info.plist, a preferences domain) needs a window of its own
    // size, not a whole piece zeroed and faulted in at every read.
    _windowBytes = std::min<std::size_t>(_windowBytes, std::max<std::size_t>(size, 1));
    _window = newWindow(_windowBytes);
    _b = _window.get();
    _end = _b;
    if (!refill(_b, false)) return false;
    _p = _b;
    if (!retrying([&] { return begin(); })) return false;
    // Each step gets at least this much ahead of it, so that few run twice; no more,
    // since what is left is moved to the window's front each time.
    const auto low = static_cast<std::ptrdiff_t>(std::clamp<std::size_t>(_windowBytes / 4, 1, kStepRoom));
    bool stopped = false;
    if (!(_range ? steps<true>(low, stopped) : steps<false>(low, stopped))) return false;
    if (stopped) return true;
    if (_frames.back().kind != FrameKind::Bare) {
        for (bool end = false; !end;) {
            if (!_eof && _end - _p < low && !refill(_p, false)) return false;
            if (!retrying([&] {
                    bool atEnd = false;
                    if (!trailerStep(atEnd)) return false;
                    end = atEnd && _eof;  // the window's end only: the loop reads on
                    return true;
                }))
                return false;
        }
    }
    if (!_range) _arena.data()[0] = _stack[0];
    return true;
}

// The value's steps; a range's stop is checked only in a range's reader, so that the
// whole input's loop carries nothing of it.
template <bool kRange>
bool XmlReader::steps(std::ptrdiff_t low, bool& stopped) {
    while (!_done) {
        if (!_eof && _end - _p < low && !refill(_p, false)) return false;
        skipWs();
        if (_p == _end && !_eof) continue;
        if constexpr (kRange) {
            if (offsetOf(_p) >= _range->stop) {
                // The next range's reader takes it from here, if it began here.
                _range->stoppedAt = offsetOf(_p);
                stopped = true;
                return true;
            }
        }
        if (!retrying([&] { return topLevelStep(); })) return false;
    }
    return true;
}

void XmlReader::giveRange() {
    RangeRead& r = *_range;
    r.textEnd = _text.used();
    r.keys = std::move(_keys);
    // After the first range's, a range's keys are only read by number, into the first's
    // table: a dictionary keyed by IDs makes their lookup a few MB each.
    if (!r.first) {
        const bool large = r.keys.bytes() >= kLargeKeyTable;
        r.keys.dropLookup();
        if (large) ov::platform::returnFreedMemory();
    }
    _stack.giveTo(r.stack);
    const std::size_t own = r.first ? 0 : 1;
    for (std::size_t i = own; i < _frames.size(); ++i) {
        const Frame& f = _frames[i];
        const RangeFrame kind = f.kind == FrameKind::Bare    ? RangeFrame::Bare
                                : f.kind == FrameKind::Plist ? RangeFrame::Plist
                                : f.kind == FrameKind::Array ? RangeFrame::Array
                                                             : RangeFrame::Dict;
        r.open.push_back(RangeRead::Open{kind, f.haveKey, f.base});
    }
    r.depthAfter = _depthSeen;
}

}  // namespace

void readXmlRange(const XmlInput& in, RangeRead& range) {
    XmlReader reader(in, &range);
    range.ok = reader.run();
    if (range.ok) reader.giveRange();
}

ReadResult readXml(const XmlInput& in) {
    XmlReader reader(in);
    ReadResult r;
    if (!reader.run()) {
        reader.locateError();
        r.error = std::move(reader.error());
        return r;
    }
    auto doc = DocumentAccess::make();
    reader.handTextTo(*doc);
    DocumentAccess::setKeys(*doc, reader.takeKeys());
    reader.arena().handTo(*doc);
    r.document = std::move(doc);
    return r;
}

}  // namespace ov::plist::detail
