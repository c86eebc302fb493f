//===- TreeOutput.cpp - outline and JSON writers of the published trees ---*- C++ -*-===//
#include "app/ovbrowse/host/TreeOutput.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/common/TerminalText.h"
#include "app/ovbrowse/host/KindWords.h"
#include "app/ovbrowse/host/TrackFacts.h"
#include "host/OVConstants.h"
#include "host/OVMediaGroupWalk.h"
#include "platform/plist/PlistJson.h"
#include "platform/system/Threads.h"

namespace ov::app::browse {
namespace {

// Roughly what each part takes in the output, so that the string grows at most a few
// times.
constexpr std::size_t kBytesPerReference = 10;
constexpr std::size_t kBytesPerObject = 560;
constexpr std::size_t kBytesPerGroup = 200;
constexpr std::size_t kCollectorReserveLimit = 1u << 22;
// With a spill, what out may hold before it is handed over.
constexpr std::size_t kSpillBytes = 4u << 20;
// How many references ahead the writer asks for an object.
constexpr std::size_t kPrefetchDistance = 8;
// The objects are formatted in blocks, on up to kMostFormatters threads from this many
// on; the blocks formatted ahead of the output are few, so the helpers add little to the
// peak.
constexpr std::size_t kObjectsForHelpers = 5000;
constexpr std::size_t kMostFormatters = 4;
constexpr std::size_t kObjectsPerBlock = 1024;
constexpr std::size_t kBlocksAhead = 12;

// Whether one of eight bytes is a control character, a quote, a backslash or not ASCII:
// what sends a text to the escaping writer. Exact for the eight bytes as a whole.
bool needsEscaping(std::uint64_t bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    // Seven-bit bytes plus 0x60 reach the high bit exactly from 0x20 on, with no carry.
    const std::uint64_t control = ~((bytes & ~kHighs) + 0x60 * kOnes) & kHighs;
    return ((bytes & kHighs) | control | hasZero(bytes ^ ('"' * kOnes)) | hasZero(bytes ^ ('\\' * kOnes))) != 0;
}

// A byte that a JSON string holds as it is.
bool isPlainByte(unsigned char c) { return c >= 0x20 && c != '"' && c != '\\' && c < 0x80; }

// The JSON text goes out in small pieces, a few bytes each; gathered here, they reach the
// string a few kilobytes at a time, so that each piece costs a copy and not a call.
class JsonOut {
public:
    explicit JsonOut(std::string& text) : _text(text) {}
    JsonOut(const JsonOut&) = delete;
    JsonOut& operator=(const JsonOut&) = delete;
    ~JsonOut() { flush(); }

    JsonOut& operator+=(char c) {
        if (_used == kBytes) flush();
        _buffer[_used++] = c;
        return *this;
    }
    JsonOut& operator+=(std::string_view piece) {
        if (piece.size() > kBytes - _used) {
            flush();
            if (piece.size() > kBytes / 2) {
                _text.append(piece);
                return *this;
            }
        }
        std::memcpy(_buffer + _used, piece.data(), piece.size());
        _used += piece.size();
        return *this;
    }
    void append(std::string_view piece) { *this += piece; }
    /// Puts text in quotes when no byte of it needs escaping, else puts nothing and says so.
    bool appendQuotedIfPlain(std::string_view text) {
        const std::size_t n = text.size();
        if (n + 2 > kBytes - _used) {
            flush();
            if (n + 2 > kBytes) return appendLongIfPlain(text);
        }
        char* to = _buffer + _used;
        const char* from = text.data();
        to[0] = '"';
        if (n < 8) {
            for (std::size_t i = 0; i < n; ++i) {
                if (!isPlainByte(static_cast<unsigned char>(from[i]))) return false;
                to[1 + i] = from[i];
            }
        } else {
            // The last eight bytes overlap the words before them rather than go one by one.
            for (std::size_t i = 0;; i += 8) {
                if (i + 8 > n) i = n - 8;
                std::uint64_t bytes;
                std::memcpy(&bytes, from + i, 8);
                if (needsEscaping(bytes)) return false;
                std::memcpy(to + 1 + i, &bytes, 8);
                if (i + 8 == n) break;
            }
        }
        to[1 + n] = '"';
        _used += n + 2;
        return true;
    }
    [[nodiscard]] std::size_t size() const { return _text.size() + _used; }
    /// The text with everything put so far, for a writer of its own or a spill.
    std::string& text() {
        flush();
        return _text;
    }

private:
    static constexpr std::size_t kBytes = 4096;
    // Too long for the buffer: checked whole, then put straight into the text.
    bool appendLongIfPlain(std::string_view text) {
        const char* p = text.data();
        const char* end = p + text.size();
        for (; end - p >= 8; p += 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, p, 8);
            if (needsEscaping(bytes)) return false;
        }
        for (; p < end; ++p)
            if (!isPlainByte(static_cast<unsigned char>(*p))) return false;
        _text += '"';
        _text.append(text);
        _text += '"';
        return true;
    }
    void flush() {
        _text.append(_buffer, _used);
        _used = 0;
    }
    std::string& _text;
    std::size_t _used = 0;
    char _buffer[kBytes];
};

void appendReal(JsonOut& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc{}) {
        out += "null";
        return;
    }
    out += std::string_view(buffer, static_cast<std::size_t>(end - buffer));
    // Shown as a real even when whole, so that a script reads the same type every time.
    if (std::string_view(buffer, static_cast<std::size_t>(end - buffer)).find_first_of(".e") == std::string_view::npos)
        out += ".0";
}

template <class Out>
void appendInteger(Out& out, std::intmax_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;  // 24 characters hold every 64-bit integer
    out.append(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

void appendText(JsonOut& out, std::string_view text);

void appendOptionalString(JsonOut& out, std::optional<std::string_view> text) {
    if (text) appendText(out, *text);
    else out += "null";
}

void appendImageName(JsonOut& out, const OVImagePtr& image) {
    if (image) appendText(out, image->name());
    else out += "null";
}

std::string_view kindText(const OVMediaGroup& group) {
    OVGroupType kind = group.typeIdentifier();
    return kind ? kind->text : std::string_view("?");
}

// A set of nonzero 64-bit words with open addressing: a group lists its objects by the
// hundred thousand, and a node-based set spent more time in the allocator and in pointer
// chasing than the writer spent writing. Slot(word) says where a word's probe starts;
// insert's same(other) says whether a word there stands for the same thing as the new one.
template <class Slot>
class WordSet {
public:
    explicit WordSet(std::size_t expected) {
        std::size_t size = 16;
        while (size < expected * 2) size <<= 1;
        _slots.assign(size, 0);
        _mask = size - 1;
    }
    void prefetch(std::uint64_t word) const { __builtin_prefetch(&_slots[start(word, _mask)]); }
    /// False when a word that is the same was there already.
    template <class Same>
    bool insert(std::uint64_t word, const Same& same) {
        if ((_count + 1) * 2 > _slots.size()) grow();
        for (std::size_t i = start(word, _mask);; i = (i + 1) & _mask) {
            if (_slots[i] == 0) {
                _slots[i] = word;
                ++_count;
                return true;
            }
            if (same(_slots[i])) return false;
        }
    }

private:
    static std::size_t start(std::uint64_t word, std::size_t mask) {
        const std::size_t spread = Slot{}(word);
        return spread & mask;
    }
    void grow() {
        std::vector<std::uint64_t> bigger(_slots.size() * 2, 0);
        const std::size_t mask = bigger.size() - 1;
        for (std::uint64_t word : _slots) {
            if (!word) continue;
            std::size_t i = start(word, mask);
            while (bigger[i]) i = (i + 1) & mask;
            bigger[i] = word;
        }
        _slots.swap(bigger);
        _mask = mask;
    }

    std::vector<std::uint64_t> _slots;
    std::size_t _mask = 0;
    std::size_t _count = 0;
};

// An object's address, spread.
struct AddressSlot {
    std::size_t operator()(std::uint64_t address) const {
        return static_cast<std::size_t>((address >> 4) * 0x9E3779B97F4A7C15ull >> 20);
    }
};

// A word of the ID set: the ID's hash in the upper half, the object's place plus one below.
struct IDSlot {
    std::size_t operator()(std::uint64_t word) const { return static_cast<std::size_t>(word >> 32); }
};

// Every media object that the written groups list, each once, in order of first
// appearance; of objects that share an ID only the first, which keeps the keys of
// "objects" distinct. A reference is checked by its address alone, so that only a new
// object is read, for its ID.
std::vector<const OVMediaObject*> gatherObjects(std::initializer_list<const OVMediaGroup*> tops,
                                                std::size_t references) {
    std::vector<const OVMediaObject*> objects;
    {
        // References are mostly repeats: expect a fraction of them to be distinct objects.
        WordSet<AddressSlot> seen(std::min<std::size_t>(references / 2 + 16, kCollectorReserveLimit));
        auto address = [](const OVMediaObjectPtr& object) { return reinterpret_cast<std::uintptr_t>(object.get()); };
        OVMediaGroupWalk walk = OVMediaGroupWalk::eachGroupOnce();
        for (const OVMediaGroup* top : tops)
            walk.walk(
                top,
                [&](const OVMediaGroup& group, const OVGroupPlace&) {
                    const std::vector<OVMediaObjectPtr>& list = group.mediaObjects();
                    for (std::size_t i = 0, n = list.size(); i < n; ++i) {
                        if (i + kPrefetchDistance < n) seen.prefetch(address(list[i + kPrefetchDistance]));
                        const std::uint64_t word = address(list[i]);
                        if (word && seen.insert(word, [&](std::uint64_t other) { return other == word; }))
                            objects.push_back(list[i].get());
                    }
                    return true;
                },
                [](const OVMediaGroup&, const OVGroupPlace&) {});
    }
    constexpr std::uint64_t kUpperHalf = 0xFFFFFFFF00000000ull;
    WordSet<IDSlot> ids(objects.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i + kPrefetchDistance < objects.size()) __builtin_prefetch(objects[i + kPrefetchDistance]);
        const OVMediaObject* object = objects[i];
        const auto& id = object->ID();
        if (!id) continue;
        const std::string_view text(*id);
        const std::uint64_t hash = std::uint64_t{std::hash<std::string_view>{}(text)} & kUpperHalf;
        const bool added = ids.insert(hash | (kept + 1), [&](std::uint64_t other) {
            return (other & kUpperHalf) == hash && std::string_view(*objects[(other & 0xFFFFFFFFu) - 1]->ID()) == text;
        });
        if (added) objects[kept++] = object;
    }
    objects.resize(kept);
    return objects;
}

// Track IDs are digits and URLs are percent-encoded: most texts need no escaping. They are
// checked eight bytes at a time as they are copied, so that each is read once.
void appendText(JsonOut& out, std::string_view text) {
    if (!out.appendQuotedIfPlain(text)) ov::plist::appendJsonString(out.text(), text);
}

// The IDs of objects[from, to) of a group's "objects" array, each after a comma but the
// array's first.
void appendReferences(JsonOut& out, const std::vector<OVMediaObjectPtr>& objects, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (i + kPrefetchDistance < to) __builtin_prefetch(objects[i + kPrefetchDistance].get());
        const OVMediaObject* object = objects[i].get();
        if (i) out += ',';
        if (object && object->ID()) appendText(out, *object->ID());
        else out += "null";
    }
}

// The "objects" arrays of the large groups, which are most of the trees' text (the whole
// library's group lists every track): formatted ahead in pieces on several threads, then
// put in their places by the walk. Each distinct group once; the text of a repeat is the
// same.
class FormattedReferences {
public:
    FormattedReferences(std::initializer_list<const OVMediaGroup*> tops, std::size_t parts) {
        OVMediaGroupWalk walk = OVMediaGroupWalk::eachGroupOnce();
        for (const OVMediaGroup* top : tops)
            walk.walk(
                top,
                [&](const OVMediaGroup& group, const OVGroupPlace&) {
                    const std::size_t n = group.mediaObjects().size();
                    if (n < kReferencesAhead) return true;
                    _first.emplace(&group, _pieces.size());
                    for (std::size_t from = 0; from < n; from += kReferencesPerPiece)
                        _pieces.push_back({&group, from, std::min(n, from + kReferencesPerPiece), {}});
                    return true;
                },
                [](const OVMediaGroup&, const OVGroupPlace&) {});
        ov::platform::runEachInParts(_pieces.size(), 2, parts, [&](std::size_t k) {
            Piece& piece = _pieces[k];
            JsonOut out(piece.text);
            appendReferences(out, piece.group->mediaObjects(), piece.from, piece.to);
        });
    }

    void append(JsonOut& out, const OVMediaGroup& group) const {
        const auto first = _first.find(&group);
        if (first == _first.end()) {
            appendReferences(out, group.mediaObjects(), 0, group.mediaObjects().size());
            return;
        }
        for (std::size_t k = first->second; k < _pieces.size() && _pieces[k].group == &group; ++k)
            out += _pieces[k].text;
    }

private:
    // Below this many references a group is formatted in its place; a piece is large
    // enough that taking it costs nothing beside formatting it.
    static constexpr std::size_t kReferencesAhead = 4096;
    static constexpr std::size_t kReferencesPerPiece = 16384;
    struct Piece {
        const OVMediaGroup* group;
        std::size_t from;
        std::size_t to;
        std::string text;
    };
    std::vector<Piece> _pieces;                                   // by group, each group's in order
    std::unordered_map<const OVMediaGroup*, std::size_t> _first;  // a group's first piece
};

// Every place of every group, as the host shows the tree; a repeat is written whole but
// for its children, and says so.
void writeTree(JsonOut& out, OVMediaGroupWalk& walk, const OVMediaGroup* top, const FormattedReferences& references,
               const JsonSpill& spill) {
    if (!top) {
        out += "null";
        return;
    }
    walk.walk(
        top,
        [&](const OVMediaGroup& group, const OVGroupPlace& place) {
            if (!place.firstSibling) out += ',';
            out += "{\"kind\":";
            appendText(out, kindText(group));
            out += ",\"name\":";
            appendOptionalString(out, group.name());
            out += ",\"id\":";
            appendOptionalString(out, group.ID());
            out += ",\"parentID\":";
            appendOptionalString(out, group.parentID());
            out += ",\"icon\":";
            appendImageName(out, group.icon());
            out += ",\"objects\":[";
            references.append(out, group);
            out += "],\"children\":[";
            if (spill && out.size() >= kSpillBytes) spill(out.text());
            return true;
        },
        [&](const OVMediaGroup&, const OVGroupPlace& place) { out += place.repeated ? "],\"repeated\":true}" : "]}"; });
}

// Dates "YYYY-MM-DDTHH:MM:SSZ" as formatDate writes them; formatDate is asked once per
// calendar day, the time of day is written here: formatting took most of the writer's
// time otherwise.
class DateWriter {
public:
    void append(JsonOut& out, double seconds) {
        constexpr double kMin = -62135596800.0;  // 0001-01-01T00:00:00Z
        constexpr double kMax = 253402300799.0;  // 9999-12-31T23:59:59Z
        if (!(seconds >= kMin && seconds <= kMax)) {
            out += ov::plist::formatDate(ov::plist::Date{seconds});
            return;
        }
        auto t = static_cast<std::int64_t>(std::floor(seconds));
        std::int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
        auto rem = static_cast<unsigned>(t - days * 86400);
        auto [it, added] = _days.try_emplace(days);
        if (added)
            it->second = ov::plist::formatDate(ov::plist::Date{static_cast<double>(days) * 86400.0}).substr(0, 11);
        out += it->second;  // "YYYY-MM-DDT"
        char clock[9] = {static_cast<char>('0' + rem / 36000),   static_cast<char>('0' + rem / 3600 % 10), ':',
                         static_cast<char>('0' + rem / 600 % 6), static_cast<char>('0' + rem / 60 % 10),   ':',
                         static_cast<char>('0' + rem % 60 / 10), static_cast<char>('0' + rem % 10),        'Z'};
        out += std::string_view(clock, sizeof clock);
    }

private:
    std::unordered_map<std::int64_t, std::string> _days;
};

// What a thread that formats objects keeps from one object to the next.
struct ObjectWriter {
    DateWriter dates;
    TrackFactReader facts;
};

void appendObject(JsonOut& out, const OVMediaObject& object, ObjectWriter& writer) {
    DateWriter& dates = writer.dates;
    out += "{\"mediaType\":";
    appendInteger(out, object.mediaType());
    out += ",\"type\":\"";
    out += mediaTypeWord(object.mediaType());
    out += '"';
    out += ",\"name\":";
    appendOptionalString(out, object.name());
    out += ",\"url\":";
    if (const auto url = object.URLText()) appendText(out, *url);
    else out += "null";
    out += ",\"duration\":";
    if (std::optional<double> duration = durationSeconds(object)) appendReal(out, *duration);
    else out += "null";
    out += ",\"resolution\":";
    if (std::optional<ov::platform::Size> size = object.resolution()) {
        out += '[';
        appendReal(out, size->width);
        out += ',';
        appendReal(out, size->height);
        out += ']';
    } else {
        out += "null";
    }
    out += ",\"modified\":";
    if (object.modificationDate()) {
        out += '"';
        dates.append(out, object.modificationDate()->secondsSince1970());
        out += '"';
    } else {
        out += "null";
    }
    out += ",\"icon\":";
    appendImageName(out, object.icon());
    const TrackFactValues facts = writer.facts.read(object);
    for (std::size_t f = 0; f < kTrackFactCount; ++f) {
        const ov::plist::Value& value = facts[f];
        if (!value) continue;
        out += ",\"";
        out += kTrackFacts[f].name;
        out += "\":";
        switch (kTrackFacts[f].type) {
        case FactType::Text: appendText(out, *value.asString()); break;
        case FactType::Integer: appendInteger(out, *value.asInteger()); break;
        case FactType::Date:
            out += '"';
            dates.append(out, value.asDate()->secondsSince1970);
            out += '"';
            break;
        }
    }
    out += '}';
}

// The "objects" map in blocks of objects, formatted by this thread and, for a large
// library, helpers, and written strictly in order. A block is formatted at most
// kBlocksAhead ahead of the output, so the text waiting to be written stays small. The
// objects are only read here (the load has ended), so every thread may read them.
class ObjectBlocks {
public:
    explicit ObjectBlocks(const std::vector<const OVMediaObject*>& objects)
        : _objects(objects), _count((objects.size() + kObjectsPerBlock - 1) / kObjectsPerBlock) {
        if (objects.size() < kObjectsForHelpers) return;
        const std::size_t helpers = ov::platform::concurrentParts(kMostFormatters) - 1;
        try {
            while (_helpers.size() < helpers) _helpers.emplace_back([this] { help(); });
        } catch (const std::system_error&) {
            // Fewer helpers: this thread formats what they do not.
        }
    }
    ObjectBlocks(const ObjectBlocks&) = delete;
    ObjectBlocks& operator=(const ObjectBlocks&) = delete;
    ~ObjectBlocks() { stop(); }

    /// Appends every block to out in order, spilling as appendTreeJson does.
    void write(std::string& out, const JsonSpill& spill) {
        ObjectWriter writer;
        for (std::size_t block = 0; block < _count; ++block) {
            Slot& slot = _slots[block % kBlocksAhead];
            {
                std::unique_lock lock(_mutex);
                while (!slot.ready) {
                    if (_failure) std::rethrow_exception(_failure);
                    if (_next < _count && _next < _written + kBlocksAhead) {
                        std::size_t mine = _next++;
                        lock.unlock();
                        format(mine, writer);  // the helpers are behind: do one here
                        lock.lock();
                        _slots[mine % kBlocksAhead].ready = true;
                        _changed.notify_all();
                        continue;
                    }
                    _changed.wait(lock);
                }
            }
            if (spill) {
                if (!out.empty()) spill(out);
                spill(slot.text);
                slot.text.clear();
            } else {
                out += slot.text;
            }
            std::lock_guard lock(_mutex);
            slot.ready = false;
            ++_written;
            _changed.notify_all();
        }
        stop();
    }

private:
    struct Slot {
        std::string text;
        bool ready = false;  // guarded by _mutex
    };

    void help() {
        ObjectWriter writer;
        std::unique_lock lock(_mutex);
        for (;;) {
            _changed.wait(lock, [&] { return _stopping || _next >= _count || _next < _written + kBlocksAhead; });
            if (_stopping || _next >= _count) return;
            std::size_t block = _next++;
            lock.unlock();
            try {
                format(block, writer);
            } catch (...) {
                lock.lock();
                _failure = std::current_exception();
                _changed.notify_all();
                return;
            }
            lock.lock();
            _slots[block % kBlocksAhead].ready = true;
            _changed.notify_all();
        }
    }

    // Only the thread that claimed the block touches its slot's text until it is ready.
    void format(std::size_t block, ObjectWriter& writer) {
        std::string& text = _slots[block % kBlocksAhead].text;
        text.clear();
        text.reserve(kObjectsPerBlock * kBytesPerObject);
        JsonOut out(text);
        std::size_t begin = block * kObjectsPerBlock;
        std::size_t end = std::min(begin + kObjectsPerBlock, _objects.size());
        for (std::size_t i = begin; i < end; ++i) {
            if (i + kPrefetchDistance < end) __builtin_prefetch(_objects[i + kPrefetchDistance]);
            const OVMediaObject& object = *_objects[i];
            if (i) out += ',';
            appendText(out, *object.ID());
            out += ':';
            appendObject(out, object, writer);
        }
    }

    void stop() {
        if (_helpers.empty()) return;
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _changed.notify_all();
        for (std::thread& helper : _helpers) helper.join();
        _helpers.clear();
    }

    const std::vector<const OVMediaObject*>& _objects;
    const std::size_t _count;
    Slot _slots[kBlocksAhead];
    std::mutex _mutex;
    std::condition_variable _changed;
    std::size_t _next = 0;              // the next block to claim; guarded by _mutex
    std::size_t _written = 0;           // blocks handed to the output; guarded by _mutex
    bool _stopping = false;             // guarded by _mutex
    std::exception_ptr _failure;        // guarded by _mutex
    std::vector<std::thread> _helpers;  // last: started once the rest is set up
};

// The references of every distinct group, to size the output.
std::size_t countObjectReferences(const OVMediaGroup* root, const OVMediaGroup* movies) {
    std::size_t references = 0;
    OVMediaGroupWalk walk = OVMediaGroupWalk::eachGroupOnce();
    for (const OVMediaGroup* top : {root, movies})
        walk.walk(
            top,
            [&](const OVMediaGroup& group, const OVGroupPlace&) {
                references += group.mediaObjects().size();
                return true;
            },
            [](const OVMediaGroup&, const OVGroupPlace&) {});
    return references;
}

// Beyond this depth the outline indents no further and names the depth instead, so that a
// deep chain costs its lines, not their square.
constexpr std::size_t kDeepestIndent = 64;

void appendIndent(std::string& out, std::size_t depth, std::size_t extra) {
    out.append(std::min(depth, kDeepestIndent) * 2 + extra, ' ');
    if (depth > kDeepestIndent && extra == 0) {
        out += "[depth ";
        appendInteger(out, static_cast<std::intmax_t>(depth));
        out += "] ";
    }
}

// The outline: every place of every group, as writeTree writes them.
void appendOutlineTree(std::string& out, OVMediaGroupWalk& walk, const OVMediaGroup* top,
                       const OutlineOptions& options) {
    const int depthLimit = options.depth;
    const bool withObjects = options.withObjects;
    walk.walk(
        top,
        [&](const OVMediaGroup& group, const OVGroupPlace& place) {
            appendIndent(out, place.depth, 0);
            ov::app::appendTerminalSafe(out, group.name() ? std::string_view(*group.name()) : "(no name)");
            out += "  [";
            out += options.typeIdentifiers ? kindText(group) : kindInWords(group.typeIdentifier());
            out += ", ";
            appendInteger(out, static_cast<std::intmax_t>(group.mediaObjects().size()));
            out += group.mediaObjects().size() == 1 ? " object]" : " objects]";
            if (place.repeated) out += " (repeated)";
            out += '\n';
            if (withObjects) {
                for (const OVMediaObjectPtr& object : group.mediaObjects()) {
                    if (!object) continue;
                    appendIndent(out, place.depth, 2);
                    out += "- ";
                    ov::app::appendTerminalSafe(out, object->name() ? std::string_view(*object->name()) : "(no name)");
                    if (object->ID()) {
                        out += "  (";
                        ov::app::appendTerminalSafe(out, *object->ID());
                        out += ')';
                    }
                    out += '\n';
                }
            }
            return depthLimit < 0 || place.depth < static_cast<std::size_t>(depthLimit);
        },
        [](const OVMediaGroup&, const OVGroupPlace&) {});
}

// Every object of the view's trees, and their blocks, which begin to be formatted at once.
void gatherAndFormat(std::vector<const OVMediaObject*>& objects, std::optional<ObjectBlocks>& blocks,
                     const TreeView& view, std::size_t references) {
    objects = gatherObjects({view.root.get(), view.movies.get()}, references);
    blocks.emplace(objects);
}

}  // namespace

TreeView takeTreeView(OVMediaManager& manager, OVMediaManagerDescription& description) {
    TreeView view;
    view.root = manager.rootMediaGroup();
    const std::vector<OVMediaGroupPtr>& movies = description.moviePlaylists();
    if (!movies.empty()) view.movies = movies.front();
    view.versionString = description.MelvanoApplicationVersion();
    view.majorVersion = description.majorAppVersion();
    view.musicFolder = description.musicFolderPath();
    return view;
}

void appendTreeJson(std::string& text, const TreeView& view, const JsonSpill& spill) {
    const std::size_t groups = OVMediaGroupWalk::countDistinctGroups({view.root.get(), view.movies.get()});
    const std::size_t objectRefs = countObjectReferences(view.root.get(), view.movies.get());
    std::size_t wanted = 256 + groups * kBytesPerGroup + objectRefs * kBytesPerReference;
    text.reserve(text.size() + (spill ? std::min(wanted, 2 * kSpillBytes) : wanted));

    // The objects are gathered on a second thread while this one writes the trees, so that
    // they can be formatted meanwhile; given one core, a second thread would only wait for it.
    std::vector<const OVMediaObject*> objects;
    std::optional<ObjectBlocks> blocks;
    {
        JsonOut out(text);
        out += "{\"format\":\"";
        out += kJsonFormat;
        out += "\",\"version\":{\"string\":";
        appendOptionalString(out, view.versionString);
        out += ",\"major\":";
        appendInteger(out, view.majorVersion);
        out += "},\"musicFolder\":";
        appendOptionalString(out, view.musicFolder);
        const std::size_t parts = objectRefs >= kObjectsForHelpers ? ov::platform::concurrentParts(2) : 1;
        ov::platform::runOnThreads(parts, [&](std::size_t part) {
            if (part == 0) {
                // On the cores the gathering leaves.
                const FormattedReferences references(
                    {view.root.get(), view.movies.get()},
                    parts > 1 ? ov::platform::concurrentParts(kMostFormatters) - 1 : 1);
                OVMediaGroupWalk places = OVMediaGroupWalk::everyPlace(groups);
                out += ",\"root\":";
                writeTree(out, places, view.root.get(), references, spill);
                out += ",\"movies\":";
                writeTree(out, places, view.movies.get(), references, spill);
            }
            if (part == 1) gatherAndFormat(objects, blocks, view, objectRefs);
        });
        if (!blocks) gatherAndFormat(objects, blocks, view, objectRefs);
        out += ",\"objects\":{";
    }
    if (!spill) text.reserve(text.size() + objects.size() * kBytesPerObject + 2);
    blocks->write(text, spill);
    text += "}}";
}

void appendMediaObjectJson(std::string& text, const OVMediaObject& object) {
    JsonOut out(text);
    ObjectWriter writer;
    appendObject(out, object, writer);
}

void appendTreeOutline(std::string& out, const TreeView& view, const OutlineOptions& options) {
    OVMediaGroupWalk places =
        OVMediaGroupWalk::everyPlace(OVMediaGroupWalk::countDistinctGroups({view.root.get(), view.movies.get()}));
    if (options.headings) out += "Library\n";
    if (!view.root) {
        out += "(no tree)\n";
    } else {
        appendOutlineTree(out, places, view.root.get(), options);
    }
    if (view.movies) {
        out += '\n';
        if (options.headings) out += "Movies\n";
        appendOutlineTree(out, places, view.movies.get(), options);
    }
}

}  // namespace ov::app::browse
