//===- PlistJsonReader.cpp - property lists from the JSON the writer makes ---*- C++ -*-===//
//
// The inverse of PlistJson: objects are dictionaries (a repeated key's later value
// replaces the earlier one in its place, as the other readers do), numbers without a
// fraction or exponent are integers, others reals, and an object whose one member is
// "$date", "$data" or "$real" with a text is that value. null has no property-list form.
// The input is read whole: JSON is the tools' form, not a library's.
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistInternal.h"
#include "platform/plist/PlistReader.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>

namespace ov::plist::detail {
namespace {

// Number of entries at which object() changes how it looks for a repeated key. With 32 entries
// already stored, the next member is the first to go through the set.
constexpr std::size_t kSearchedEntries = 32;

// A recursive-descent parser over one cursor, _p. value() picks a method by the first character,
// and object() and array() call it back for what they hold. A parsing method starts with _p on the
// first character of its piece and, on success, leaves it just past the end. On failure it returns
// false and its callers return at once, so the error recorded where the fault was met is the one
// reported. literal() and unit() differ: their false records nothing, and the caller chooses the
// error.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : _s(text) {}

    // Works once per reader, since nothing resets _p. The byte-order mark is stepped over, not cut
    // off, so offsets still count its three bytes: a fault right after it is at offset 3, column
    // 4.
    bool run(MutableValue& root) {
        if (_s.substr(0, 3) == "\xEF\xBB\xBF") _p = 3;
        skipWs();
        if (_p == _s.size()) return fail(ReadErrorCode::Empty, _p, "no value");
        if (!value(root, 0)) return false;
        skipWs();
        if (_p != _s.size()) return fail(ReadErrorCode::TrailingData, _p, "more after the value");
        return true;
    }
    ReadError& error() { return _err; }

private:
    bool fail(ReadErrorCode code, std::size_t at, std::string message) {
        _err.code = code;
        _err.message = std::move(message);
        _err.byteOffset = at;
        // Lines end at "\n" (JSON's other line ends are white space too, but rare).
        _err.line = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < at && i < _s.size(); ++i)
            if (_s[i] == '\n') {
                ++_err.line;
                lineStart = i + 1;
            }
        _err.column = static_cast<std::uint32_t>(at - lineStart) + 1;
        return false;
    }
    bool failEnd() { return fail(ReadErrorCode::Truncated, _p, "input ends inside a value"); }
    void skipWs() {
        while (_p < _s.size() && (_s[_p] == ' ' || _s[_p] == '\t' || _s[_p] == '\n' || _s[_p] == '\r')) ++_p;
    }
    // Moves _p only on a match, so value() can try another word at the same place. What follows
    // the word is not looked at: in "truex" the word is taken, and the x is refused by next() or
    // run().
    bool literal(std::string_view word) {
        if (_s.substr(_p, word.size()) != word) return false;
        _p += word.size();
        return true;
    }

    // depth is the number of containers around this value, 0 for the root; only object() and
    // array() test it, through open().
    bool value(MutableValue& out, std::size_t depth) {
        if (_p == _s.size()) return failEnd();
        // Kept because literal() moves _p past "null" before that word is refused, and the error
        // belongs at its start.
        const std::size_t at = _p;
        switch (_s[_p]) {
        case '{': return object(out, depth);
        case '[': return array(out, depth);
        case '"': {
            std::string text;
            if (!string(text)) return false;
            out = MutableValue::string(text);
            return true;
        }
        case 't':
        case 'f':
            if (literal("true")) out = MutableValue::boolean(true);
            else if (literal("false")) out = MutableValue::boolean(false);
            else return fail(ReadErrorCode::Syntax, at, "unknown word");
            return true;
        case 'n':
            if (literal("null")) return fail(ReadErrorCode::Syntax, at, "null has no property-list form");
            return fail(ReadErrorCode::Syntax, at, "unknown word");
        // Also takes characters that start no value, which number() refuses with "expected a
        // value". That is how the ']' in "[1,]" is caught, since a ',' always calls for another
        // element.
        default: return number(out);
        }
    }

    bool open(std::size_t depth) {
        // Tested before the bracket is consumed, so the error points at it. This bounds the
        // recursion: kMaxDepth containers may nest, and one more is refused.
        if (depth >= kMaxDepth)
            return fail(ReadErrorCode::TooDeep, _p, "nesting deeper than " + std::to_string(kMaxDepth));
        ++_p;
        skipWs();
        return true;
    }

    // After a member or element: true with `more` when a ',' follows, true when `close` does.
    bool next(char close, bool& more) {
        skipWs();
        if (_p == _s.size()) return failEnd();
        if (_s[_p] == ',' || _s[_p] == close) {
            // Both characters are consumed here, so the caller must not step over the closing
            // bracket again after its last member.
            more = _s[_p++] == ',';
            skipWs();
            return true;
        }
        return fail(ReadErrorCode::Syntax, _p, std::string("expected ',' or '") + close + "'");
    }

    bool array(MutableValue& out, std::size_t depth) {
        if (!open(depth)) return false;
        out = MutableValue::array();
        // The empty array needs its own test because the loop below demands an element first.
        // Input that ends after the '[' falls through to value(), which reports it as truncated.
        if (_p < _s.size() && _s[_p] == ']') {
            ++_p;
            return true;
        }
        for (bool more = true; more;) {
            MutableValue element;
            if (!value(element, depth + 1)) return false;
            out.append(std::move(element));
            if (!next(']', more)) return false;
        }
        return true;
    }

    // Starts out as a dictionary, and tagged() overwrites it when the first member turns out to be
    // the whole of a tagged value. On failure out may hold the members read so far.
    bool object(MutableValue& out, std::size_t depth) {
        if (!open(depth)) return false;
        out = MutableValue::dictionary();
        if (_p < _s.size() && _s[_p] == '}') {
            ++_p;
            return true;
        }
        std::unordered_set<std::string> keys;  // of a long dictionary
        for (bool more = true, first = true; more; first = false) {
            if (_p == _s.size()) return failEnd();
            if (_s[_p] != '"') return fail(ReadErrorCode::Syntax, _p, "expected a key");
            std::string key;
            if (!string(key)) return false;
            skipWs();
            if (_p == _s.size()) return failEnd();
            if (_s[_p] != ':') return fail(ReadErrorCode::Syntax, _p, "expected ':'");
            ++_p;
            skipWs();
            MutableValue member;
            // Only a first member can be a tag, and only with a text as its value; {"$date":5}
            // stays a dictionary with an integer in it.
            if (first && _p < _s.size() && _s[_p] == '"' && (key == "$date" || key == "$data" || key == "$real")) {
                const std::size_t at = _p;
                std::string text;
                if (!string(text)) return false;
                skipWs();
                // The closing brace decides: {"$real":"inf"} is a real, while
                // {"$real":"inf","b":1} is a dictionary whose text, already read, becomes an
                // ordinary string member.
                if (_p < _s.size() && _s[_p] == '}') {
                    ++_p;
                    return tagged(out, key, text, at);
                }
                member = MutableValue::string(text);
            } else if (!value(member, depth + 1)) {
                return false;
            }
            // A short dictionary is searched as it stands; a long one (the tracks) through a set.
            if (out.size() < kSearchedEntries) {
                out.set(key, std::move(member));
            } else {
                // An empty set means it has not been filled yet: out holds at least
                // kSearchedEntries keys here, so the set cannot be empty once filled.
                if (keys.empty())
                    for (std::string_view k : out.keys()) keys.emplace(k);
                // insert takes a copy of the key, which leaves the original free to be moved into
                // the entry. Its result tells a new key, which is appended, from a repeated one,
                // which must go through set to replace the old value.
                if (keys.insert(key).second) out.appendNewEntry(std::move(key), std::move(member));
                else out.set(key, std::move(member));
            }
            if (!next('}', more)) return false;
        }
        return true;
    }

    bool tagged(MutableValue& out, std::string_view tag, const std::string& text, std::size_t at) {
        if (tag == "$date") {
            double seconds = 0;
            if (!parseDate(text, seconds)) return fail(ReadErrorCode::BadDate, at, "bad date (YYYY-MM-DDTHH:MM:SSZ)");
            out = MutableValue::date(Date{seconds});
        } else if (tag == "$data") {
            std::size_t length = 0, badAt = 0;
            // Checks the text and gives the decoded size first, so that the buffer is allocated
            // once, before base64Decode writes into it.
            if (!base64DecodedLength(text, length, badAt)) return fail(ReadErrorCode::BadBase64, at, "bad base64");
            std::string bytes(length, '\0');
            base64Decode(text, bytes.data());
            out = MutableValue::data({reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()});
        } else {
            constexpr double kInf = std::numeric_limits<double>::infinity();
            if (text == "nan") out = MutableValue::real(std::numeric_limits<double>::quiet_NaN());
            else if (text == "inf") out = MutableValue::real(kInf);
            else if (text == "-inf") out = MutableValue::real(-kInf);
            else return fail(ReadErrorCode::BadNumber, at, "a $real is \"nan\", \"inf\" or \"-inf\"");
        }
        return true;
    }

    // Checks JSON's number grammar with q before converting, because from_chars alone would also
    // take forms JSON forbids, such as "01" or "1.". Whether a fraction or exponent was seen, not
    // the value, makes it a real: 1e3 is a real, 1000 an integer.
    bool number(MutableValue& out) {
        const std::size_t at = _p;
        std::size_t q = _p;
        auto digits = [&] {
            const std::size_t from = q;
            while (q < _s.size() && _s[q] >= '0' && _s[q] <= '9') ++q;
            return q > from;
        };
        if (q < _s.size() && _s[q] == '-') ++q;
        const std::size_t intStart = q;
        if (!digits()) return fail(ReadErrorCode::Syntax, at, "expected a value");
        // Measured after the sign, so "0" and "-0" pass while "-01" is refused. "-0" becomes the
        // integer 0 and loses its sign; "-0.0" keeps it as a real.
        if (_s[intStart] == '0' && q - intStart > 1) return fail(ReadErrorCode::BadNumber, at, "leading zero");
        bool real = false;
        if (q < _s.size() && _s[q] == '.') {
            ++q;
            real = true;
            if (!digits()) return fail(ReadErrorCode::BadNumber, q, "expected a digit");
        }
        if (q < _s.size() && (_s[q] == 'e' || _s[q] == 'E')) {
            ++q;
            real = true;
            if (q < _s.size() && (_s[q] == '+' || _s[q] == '-')) ++q;
            if (!digits()) return fail(ReadErrorCode::BadNumber, q, "expected a digit");
        }
        const char* first = _s.data() + at;
        const char* last = _s.data() + q;
        _p = q;
        if (real) {
            double d = 0;
            auto r = std::from_chars(first, last, d);
            // A finite literal too large for a double, such as 1e400, is refused and does not
            // become infinity; infinities come in only through "$real".
            if (r.ec != std::errc{} || r.ptr != last || std::isinf(d))
                return fail(ReadErrorCode::BadNumber, at, "real out of range");
            out = MutableValue::real(d);
            return true;
        }
        // Signed is tried first, so the unsigned form is used only above INT64_MAX:
        // 9223372036854775808 fails here and fits below. A number under INT64_MIN fails both, as
        // from_chars takes no minus sign for an unsigned type.
        std::int64_t i = 0;
        if (auto r = std::from_chars(first, last, i); r.ec == std::errc{} && r.ptr == last) {
            out = MutableValue::integer(i);
            return true;
        }
        std::uint64_t u = 0;
        if (auto r = std::from_chars(first, last, u); r.ec == std::errc{} && r.ptr == last) {
            out = MutableValue::unsignedInteger(u);
            return true;
        }
        return fail(ReadErrorCode::BadNumber, at, "integer out of 64-bit range");
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        // Setting bit 0x20 turns 'A' to 'F' into lower case, so one range test serves both: 'F'
        // (0x46) becomes 'f' (0x66) and gives 15.
        c = static_cast<char>(c | 0x20);
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    }

    bool unit(std::size_t at, std::uint32_t& u) {
        if (_s.size() - at < 6 || _s[at] != '\\' || _s[at + 1] != 'u') return false;
        u = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            const int d = hexDigit(_s[i]);
            if (d < 0) return false;
            u = u << 4 | static_cast<std::uint32_t>(d);
        }
        return true;
    }

    // Appends the decoded text to out. Runs of plain ASCII are copied in one piece; the loop stops
    // only for a quote, a backslash, a control character, a byte of 0x80 or more, or the end of
    // input.
    bool string(std::string& out) {
        ++_p;  // the opening quote
        for (;;) {
            const std::size_t run = _p;
            while (_p < _s.size() && _s[_p] != '"' && _s[_p] != '\\' && static_cast<unsigned char>(_s[_p]) >= 0x20 &&
                   static_cast<unsigned char>(_s[_p]) < 0x80)
                ++_p;
            out.append(_s.data() + run, _p - run);
            if (_p == _s.size()) return fail(ReadErrorCode::Truncated, _p, "input ends inside a string");
            const auto c = static_cast<unsigned char>(_s[_p]);
            if (c == '"') {
                ++_p;
                return true;
            }
            // JSON wants these escaped, so a raw line break or tab inside a string is an error.
            if (c < 0x20) return fail(ReadErrorCode::Syntax, _p, "control character in a string");
            if (c >= 0x80) {
                const auto* p = reinterpret_cast<const unsigned char*>(_s.data() + _p);
                const std::size_t n = utf8SequenceLength(p, p + (_s.size() - _p));
                if (!n) return fail(ReadErrorCode::BadUtf8, _p, "invalid UTF-8");
                out.append(_s.data() + _p, n);
                _p += n;
                continue;
            }
            if (!escape(out)) return false;
        }
    }

    bool escape(std::string& out) {
        // _p moves on before the escape is judged, so the position of the backslash is kept for
        // the errors and for unit().
        const std::size_t at = _p;
        if (_p + 1 >= _s.size()) return fail(ReadErrorCode::Truncated, _p, "input ends inside a string");
        const char e = _s[_p + 1];
        _p += 2;
        switch (e) {
        case '"': out.push_back('"'); return true;
        case '\\': out.push_back('\\'); return true;
        case '/': out.push_back('/'); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': break;
        default: return fail(ReadErrorCode::Syntax, at, "unknown escape");
        }
        std::uint32_t u = 0, low = 0;
        if (!unit(at, u)) return fail(ReadErrorCode::Syntax, at, "bad \\u escape");
        // Also where the second half of a surrogate pair has to begin, with nothing in between.
        _p = at + 6;
        if (u >= 0xDC00 && u <= 0xDFFF) return fail(ReadErrorCode::BadUtf8, at, "unpaired surrogate");
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (!unit(_p, low) || low < 0xDC00 || low > 0xDFFF)
                return fail(ReadErrorCode::BadUtf8, at, "unpaired surrogate");
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            _p += 6;
        }
        appendUtf8(out, u);
        return true;
    }

    // A view into the text readJson() holds, which must stay alive and unchanged while the reader
    // runs.
    std::string_view _s;
    std::size_t _p = 0;
    ReadError _err;
};

}  // namespace

// Reads the input into one string, parses it into a mutable tree and builds the document from
// that. On failure only the error is set, so a half-read tree never reaches the caller.
ReadResult readJson(const XmlInput& in) {
    ReadResult r;
    std::string text(in.size, '\0');
    for (std::size_t got = 0; got < in.size;) {
        const long long n = in.readAt(text.data() + got, in.size - got, got);
        if (n < 0) {
            r.error.code = ReadErrorCode::Io;
            r.error.message = std::strerror(errno);
            return r;
        }
        // The input ended before its stated size, as when a file shrinks after it is opened. The
        // unread tail is cut off; its zero bytes would otherwise be parsed as trailing characters.
        if (n == 0) {
            text.resize(got);
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    JsonReader reader(text);
    MutableValue root;
    if (!reader.run(root)) {
        r.error = std::move(reader.error());
        return r;
    }
    r.document = build(root);
    return r;
}

}  // namespace ov::plist::detail
