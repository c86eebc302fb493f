//===- TrackLocationIndex.cpp - persistent ID to track location, from a library file ---*- C++ -*-===//
#include "access/TrackLocationIndex.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace ov::access {

namespace {

void appendUTF8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The predefined entities and character references; anything else stays as written
// (a location with a stray "&" is still the best guess at the file).
std::string decodeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const std::size_t semi = text.find(';', amp);
        const std::string_view name =
            semi == std::string_view::npos ? std::string_view{} : text.substr(amp + 1, semi - amp - 1);
        std::uint32_t code = 0;
        bool known = true;
        if (name == "amp") code = '&';
        else if (name == "lt") code = '<';
        else if (name == "gt") code = '>';
        else if (name == "quot") code = '"';
        else if (name == "apos") code = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            known = ec == std::errc{} && end == digits.data() + digits.size() && code != 0 && code <= 0x10FFFF &&
                    !(code >= 0xD800 && code <= 0xDFFF);
        } else {
            known = false;
        }
        if (!known) {
            out += '&';
            i = amp + 1;
            continue;
        }
        appendUTF8(out, code);
        i = semi + 1;
    }
    return out;
}

// Walks the markup tag by tag, keeping only the depth of dictionaries and the last key.
// The library's shape: <plist><dict> ... <key>Tracks</key><dict> <key>ID</key><dict>
// track </dict> ... </dict> ...; so a track's own entries are those at depth 3. Most tags
// are told apart by the byte after "<" and skipped without looking for their end, which
// keeps the scan close to a bare search for "<".
class TrackScanner {
public:
    explicit TrackScanner(TrackLocationIndex& index) : _index(index) {}

    /// Scans as far as whole elements go; returns the bytes consumed. At the end of the
    /// input (atEnd) a tag too short to tell ends the scan.
    std::size_t scan(std::string_view text, bool atEnd);
    [[nodiscard]] bool done() const noexcept { return _phase == Phase::Done; }
    [[nodiscard]] bool inTracks() const noexcept { return _phase == Phase::InTracks; }

private:
    enum class Phase { BeforeTracks, InTracks, Done };
    enum class Wanted { Nothing, PersistentID, Location };
    void key(std::string_view name);
    void string(std::string_view content);
    void otherValue();
    void openDict();
    void closeDict();

    TrackLocationIndex& _index;
    Phase _phase = Phase::BeforeTracks;
    int _depth = 0;
    bool _tracksNext = false;          // the last key at the top level was "Tracks"
    Wanted _wanted = Wanted::Nothing;  // what the last key of the current track names
    std::optional<std::uint64_t> _persistentID;
    std::optional<std::string> _location;
};

// The longest tag start that must be seen whole to be told apart ("<string/>").
constexpr std::size_t kTagLookahead = 9;

bool isNameEnd(char c) { return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t TrackScanner::scan(std::string_view text, bool atEnd) {
    std::size_t pos = 0;
    while (_phase != Phase::Done) {
        const void* found = std::memchr(text.data() + pos, '<', text.size() - pos);
        if (!found) return text.size();  // only white space (or text we skip)
        const std::size_t lt = static_cast<const char*>(found) - text.data();
        if (text.size() - lt < kTagLookahead && !atEnd) return lt;
        const std::string_view rest = text.substr(lt + 1);
        const char first = rest.empty() ? '\0' : rest[0];
        pos = lt + 1;
        // The text of a <key> or <string> element whose name is nameLength bytes long:
        // false when the element is not whole yet.
        auto content = [&](std::size_t nameLength, std::string_view closingTag, std::string_view& out) {
            // "<key>" as every writer spells it needs no search for its ">".
            const std::size_t gt = rest[nameLength] == '>' ? lt + 1 + nameLength : text.find('>', lt);
            if (gt == std::string_view::npos) return false;
            if (text[gt - 1] == '/') {  // <key/>, <string/>
                out = {};
                pos = gt + 1;
                return true;
            }
            const void* close = std::memchr(text.data() + gt + 1, '<', text.size() - gt - 1);
            if (!close) return false;
            const std::size_t closeAt = static_cast<const char*>(close) - text.data();
            out = text.substr(gt + 1, closeAt - gt - 1);
            // Its own closing tag holds nothing to keep and is stepped over; anything else
            // (a damaged file's "</dict>", say) is looked at.
            pos = text.substr(closeAt).starts_with(closingTag) ? closeAt + closingTag.size() : closeAt;
            return true;
        };
        std::string_view value;
        if (first == 'k' && rest.starts_with("key") && rest.size() > 3 && isNameEnd(rest[3])) {
            if (!content(3, "</key>", value)) return lt;
            key(value);
        } else if (first == 's' && rest.starts_with("string") && rest.size() > 6 && isNameEnd(rest[6])) {
            if (_wanted == Wanted::Nothing) {
                otherValue();
                continue;
            }
            if (!content(6, "</string>", value)) return lt;
            string(value);
        } else if (first == 'd' && rest.starts_with("dict") && rest.size() > 4 && isNameEnd(rest[4])) {
            const std::size_t gt = text.find('>', lt);
            if (gt == std::string_view::npos) return lt;
            if (text[gt - 1] == '/') otherValue();  // <dict/>: an empty value
            else openDict();
            pos = gt + 1;
        } else if (first == '/') {
            if (rest.starts_with("/dict") && rest.size() > 5 && isNameEnd(rest[5])) closeDict();
        } else if (first == '!' || first == '?') {
            // Comments may hold "<" and ">"; declarations and the DOCTYPE end at ">".
            const bool comment = rest.starts_with("!--");
            const std::size_t end = comment ? text.find("-->", lt + 4) : text.find('>', lt);
            if (end == std::string_view::npos) return lt;
            pos = end + (comment ? 3 : 1);
        } else {
            otherValue();  // <integer>, <date>, <true/>, <array> ...: nothing we keep
        }
    }
    return pos;
}

void TrackScanner::key(std::string_view name) {
    if (_depth == 1) {
        _tracksNext = name == "Tracks";
        return;
    }
    if (_phase != Phase::InTracks || _depth != 3) return;
    _wanted = name == "Persistent ID" ? Wanted::PersistentID : name == "Location" ? Wanted::Location : Wanted::Nothing;
}

void TrackScanner::string(std::string_view content) {
    if (_depth == 3 && _phase == Phase::InTracks) {
        if (_wanted == Wanted::PersistentID) _persistentID = persistentIDFromText(content);
        else if (_wanted == Wanted::Location) _location = decodeText(content);
    }
    otherValue();
}

void TrackScanner::otherValue() {
    if (_depth == 1) _tracksNext = false;  // another value follows the top-level key
    _wanted = Wanted::Nothing;
}

void TrackScanner::openDict() {
    ++_depth;
    if (_depth == 2 && _phase == Phase::BeforeTracks && _tracksNext) _phase = Phase::InTracks;
    if (_depth == 2) _tracksNext = false;
    _wanted = Wanted::Nothing;
    if (_phase == Phase::InTracks && _depth == 3) {
        _persistentID.reset();
        _location.reset();
    }
}

void TrackScanner::closeDict() {
    if (_phase == Phase::InTracks && _depth == 3 && _persistentID && _location) _index.add(*_persistentID, *_location);
    if (_phase == Phase::InTracks && _depth == 2) _phase = Phase::Done;
    if (_depth > 0) --_depth;
}

}  // namespace

void TrackLocationIndex::add(std::uint64_t persistentID, std::string_view location) {
    // Offsets are 32-bit: a library whose locations exceed 4 GiB keeps what fits.
    if (_locations.size() + location.size() > std::numeric_limits<std::uint32_t>::max()) return;
    _entries.push_back(
        {persistentID, static_cast<std::uint32_t>(_locations.size()), static_cast<std::uint32_t>(location.size())});
    _locations.append(location);
}

void TrackLocationIndex::finish() {
    std::stable_sort(_entries.begin(), _entries.end(),
                     [](const Entry& a, const Entry& b) { return a.persistentID < b.persistentID; });
    _entries.erase(std::unique(_entries.begin(), _entries.end(),
                               [](const Entry& a, const Entry& b) { return a.persistentID == b.persistentID; }),
                   _entries.end());
    _entries.shrink_to_fit();
    _locations.shrink_to_fit();
}

std::optional<std::string_view> TrackLocationIndex::locationFor(std::uint64_t persistentID) const {
    auto it = std::lower_bound(_entries.begin(), _entries.end(), persistentID,
                               [](const Entry& e, std::uint64_t id) { return e.persistentID < id; });
    if (it == _entries.end() || it->persistentID != persistentID) return std::nullopt;
    return std::string_view(_locations).substr(it->offset, it->length);
}

std::size_t TrackLocationIndex::memoryUsed() const noexcept {
    return _entries.capacity() * sizeof(Entry) + _locations.capacity();
}

std::optional<TrackLocationIndex> indexXmlLibrary(const PieceReader& read, std::size_t pieceSize) {
    TrackLocationIndex index;
    TrackScanner scanner(index);
    // One buffer: the unscanned tail of a piece moves to its front and the next piece is
    // read behind it, so an element cut by a piece boundary is scanned whole next time.
    std::string buffer(pieceSize, '\0');
    std::size_t held = 0;
    for (;;) {
        if (buffer.size() - held < pieceSize) buffer.resize(held + pieceSize);
        const long n = read(buffer.data() + held, pieceSize);
        if (n < 0) return std::nullopt;
        if (n == 0) {
            (void)scanner.scan(std::string_view(buffer.data(), held), /*atEnd=*/true);
            break;
        }
        held += static_cast<std::size_t>(n);
        const std::size_t consumed = scanner.scan(std::string_view(buffer.data(), held), /*atEnd=*/false);
        if (scanner.done()) break;
        std::memmove(buffer.data(), buffer.data() + consumed, held - consumed);
        held -= consumed;
    }
    // A file cut inside its track list is damaged; one without any has no tracks.
    if (scanner.inTracks()) return std::nullopt;
    index.finish();
    return index;
}

std::optional<std::uint64_t> persistentIDFromText(std::string_view text) noexcept {
    if (text.empty() || text.size() > 16) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace ov::access
