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
// track </dict> ... </dict> ...; so a track's own entries are those at depth 3.
class TrackScanner {
public:
    explicit TrackScanner(TrackLocationIndex& index) : _index(index) {}

    /// Scans as far as whole elements go; returns the bytes consumed.
    std::size_t scan(std::string_view text);
    [[nodiscard]] bool done() const noexcept { return _phase == Phase::Done; }
    [[nodiscard]] bool inTracks() const noexcept { return _phase == Phase::InTracks; }

private:
    enum class Phase { BeforeTracks, InTracks, Done };
    void text(std::string_view tag, std::string_view content);
    void openDict();
    void closeDict();

    TrackLocationIndex& _index;
    Phase _phase = Phase::BeforeTracks;
    int _depth = 0;
    bool _tracksNext = false;  // the last key at the top level was "Tracks"
    std::string _key;          // the last key inside the current track
    std::optional<std::uint64_t> _persistentID;
    std::optional<std::string> _location;
};

std::size_t TrackScanner::scan(std::string_view text) {
    std::size_t pos = 0;
    while (_phase != Phase::Done) {
        const std::size_t lt = text.find('<', pos);
        if (lt == std::string_view::npos) return text.size();  // only white space (or text we skip)
        const std::string_view rest = text.substr(lt);
        if (rest.starts_with("<!--")) {
            const std::size_t end = text.find("-->", lt + 4);
            if (end == std::string_view::npos) return lt;
            pos = end + 3;
            continue;
        }
        if (rest.size() < 2) return lt;
        const std::size_t gt = text.find('>', lt);
        if (gt == std::string_view::npos) return lt;
        if (rest[1] == '?' || rest[1] == '!') {
            pos = gt + 1;
            continue;
        }
        std::string_view tag = text.substr(lt + 1, gt - lt - 1);
        while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t' || tag.back() == '\n' || tag.back() == '\r'))
            tag.remove_suffix(1);
        if (tag == "key" || tag == "string") {
            const std::size_t close = text.find('<', gt + 1);
            if (close == std::string_view::npos) return lt;
            const std::size_t closeEnd = text.find('>', close);
            if (closeEnd == std::string_view::npos) return lt;
            this->text(tag, text.substr(gt + 1, close - gt - 1));
            pos = closeEnd + 1;
            continue;
        }
        if (tag == "key/" || tag == "string/") {
            this->text(tag.substr(0, tag.size() - 1), {});
        } else if (tag == "dict") {
            openDict();
        } else if (tag == "/dict") {
            closeDict();
        } else if (!tag.starts_with('/') && _depth == 1) {
            _tracksNext = false;  // another value follows the top-level key
        }
        pos = gt + 1;
    }
    return pos;
}

void TrackScanner::text(std::string_view tag, std::string_view content) {
    if (_depth == 1) {
        _tracksNext = tag == "key" && content == "Tracks";
        return;
    }
    if (_phase != Phase::InTracks || _depth != 3) return;
    if (tag == "key") {
        _key.assign(content);
        return;
    }
    if (_key == "Persistent ID") _persistentID = persistentIDFromText(content);
    else if (_key == "Location") _location = decodeText(content);
    _key.clear();
}

void TrackScanner::openDict() {
    ++_depth;
    if (_depth == 2 && _phase == Phase::BeforeTracks && _tracksNext) _phase = Phase::InTracks;
    if (_depth == 2) _tracksNext = false;
    if (_phase == Phase::InTracks && _depth == 3) {
        _key.clear();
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
    _entries.push_back({persistentID, static_cast<std::uint32_t>(_locations.size()),
                        static_cast<std::uint32_t>(location.size())});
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
        if (n == 0) break;
        held += static_cast<std::size_t>(n);
        const std::size_t consumed = scanner.scan(std::string_view(buffer.data(), held));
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
