//===- PlistJson.cpp - JSON output of property-list values ---*- C++ -*-===//
#include "platform/plist/PlistJson.h"

#include "platform/plist/PlistInternal.h"

#include <charconv>
#include <cmath>

namespace ov::plist {

// Turns property-list values into JSON, either as one string or in pieces handed to a sink. Both
// entry points run the same recursive emit, which appends to a single buffer; the streaming one
// also passes a spill that empties this buffer between container elements. Dates, data and
// non-finite reals have no JSON form of their own, so they become one-member objects whose key
// starts with a dollar sign. Text and keys share one escaping routine, which the small key and
// text helpers also use.
std::string formatDate(Date d) {
    double s = d.secondsSince1970;
    // NaN compares false with both limits, so the clamps below would let it through to an integer
    // cast that is undefined for it; it is written as 1970-01-01 instead.
    if (std::isnan(s)) s = 0;
    s = std::floor(s);
    if (s < detail::kFirstDate) s = detail::kFirstDate;
    if (s > detail::kLastDate) s = detail::kLastDate;
    auto t = static_cast<std::int64_t>(s);
    // Rounds the day towards minus infinity so that rem stays within 0 to 86399 before 1970 too: t
    // = -1 gives day -1 and rem 86399, which is 1969-12-31T23:59:59Z.
    std::int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    std::int64_t rem = t - days * 86400;
    std::int64_t y;
    unsigned m, dd;
    detail::civilFromDays(days, y, m, dd);
    // Years 1 to 9999 after the clamp: every field has its fixed width, and a date is
    // written for each of a library's tracks, where a formatted print costs more than this.
    auto digits = [](char* at, unsigned value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
    };
    char buf[] = "0000-00-00T00:00:00Z";
    digits(buf, static_cast<unsigned>(y), 4);
    digits(buf + 5, m, 2);
    digits(buf + 8, dd, 2);
    digits(buf + 11, static_cast<unsigned>(rem / 3600), 2);
    digits(buf + 14, static_cast<unsigned>(rem / 60 % 60), 2);
    digits(buf + 17, static_cast<unsigned>(rem % 60), 2);
    return std::string(buf, sizeof buf - 1);
}

void appendJsonKeyText(std::string& out, std::string_view key, std::optional<std::string_view> utf8) {
    appendJsonString(out, key);
    out.push_back(':');
    appendJsonTextOrNull(out, utf8);
}

void appendJsonTextOrNull(std::string& out, std::optional<std::string_view> utf8) {
    if (utf8) appendJsonString(out, *utf8);
    else out.append("null");
}

// Bytes that are not valid UTF-8 come out as U+FFFD, so such text does not read back byte for
// byte.
void appendJsonString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    detail::appendEscapedText(
        out, s, [](unsigned char c) { return c == '"' || c == '\\'; },
        [](std::string& o, unsigned c) {
            switch (c) {
            case '"': o.append("\\\""); break;
            case '\\': o.append("\\\\"); break;
            case '\n': o.append("\\n"); break;
            case '\t': o.append("\\t"); break;
            case '\r': o.append("\\r"); break;
            case '\b': o.append("\\b"); break;
            case '\f': o.append("\\f"); break;
            default:
                o.append("\\u00");
                o.push_back(kHex[c >> 4]);
                o.push_back(kHex[c & 15]);
            }
        });
    out.push_back('"');
}

namespace {

// A value that is not a plain JSON number or text: {"$date": TEXT} and the like, spaced
// as the document's other members are.
void appendTagged(std::string& out, std::string_view tag, bool pretty, auto&& value) {
    // What value() appends goes between the quotes unescaped, so it must not produce a quote,
    // backslash or control character.
    out.append("{\"").append(tag).append(pretty ? "\": \"" : "\":\"");
    value();
    out.append("\"}");
}

void appendReal(std::string& out, double d, bool pretty) {
    if (std::isnan(d) || std::isinf(d)) {
        appendTagged(out, "$real", pretty, [&] { out.append(std::isnan(d) ? "nan" : d > 0 ? "inf" : "-inf"); });
        return;
    }
    // to_chars without a precision gives the shortest text that reads back as the same double, at
    // most 24 characters.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, r.ptr);
    // A real stays a real when read back: 1000.0 and -0.0, not the integers 1000 and 0.
    if (std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)).find_first_of(".e") == std::string_view::npos)
        out.append(".0");
}

void newline(std::string& out, bool pretty, int depth) {
    if (!pretty) return;
    out.push_back('\n');
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

void emit(std::string& out, Value v, bool pretty, int depth, detail::TextSpill* spill) {
    if (!v) {
        out.append("null");
        return;
    }
    switch (v.type()) {
    case Type::String: appendJsonString(out, *v.asString()); break;
    case Type::Integer: {
        char buf[32];
        auto r = v.isBigUnsigned() ? std::to_chars(buf, buf + sizeof buf, *v.asUnsigned())
                                   : std::to_chars(buf, buf + sizeof buf, *v.asInteger());
        out.append(buf, r.ptr);
        break;
    }
    case Type::Real: appendReal(out, *v.asReal(), pretty); break;
    case Type::Boolean: out.append(*v.asBoolean() ? "true" : "false"); break;
    case Type::Date: appendTagged(out, "$date", pretty, [&] { out.append(formatDate(*v.asDate())); }); break;
    case Type::Data: appendTagged(out, "$data", pretty, [&] { detail::appendBase64(out, *v.asData(), 0, {}); }); break;
    case Type::Array: {
        out.push_back('[');
        for (std::size_t i = 0, n = v.size(); i < n; ++i) {
            // Checked before each element, so a piece can exceed the threshold by a whole long
            // string. A refusal returns with brackets left open; enclosing calls may still append
            // a little, which writeJson discards.
            if (spill && spill->full(out)) return;
            if (i) out.push_back(',');
            newline(out, pretty, depth + 1);
            emit(out, v.at(i), pretty, depth + 1, spill);
        }
        // An empty container stays on one line as []; otherwise the closing bracket returns to the
        // container's own indentation.
        if (v.size()) newline(out, pretty, depth);
        out.push_back(']');
        break;
    }
    case Type::Dictionary: {
        out.push_back('{');
        for (std::size_t i = 0, n = v.size(); i < n; ++i) {
            if (spill && spill->full(out)) return;
            if (i) out.push_back(',');
            newline(out, pretty, depth + 1);
            appendJsonString(out, v.keyAt(i));
            out.append(pretty ? ": " : ":");
            emit(out, v.valueAt(i), pretty, depth + 1, spill);
        }
        if (v.size()) newline(out, pretty, depth);
        out.push_back('}');
        break;
    }
    }
}

}  // namespace

std::string toJson(Value v, bool pretty) {
    std::string out;
    emit(out, v, pretty, 0, nullptr);
    return out;
}

bool writeJson(Value v, bool pretty, const TextSink& write) {
    std::string out;
    detail::TextSpill spill{&write};
    emit(out, v, pretty, 0, &spill);
    // After a refusal the sink is not called again. Otherwise the remainder goes out with a final
    // newline, so even a short value reaches the sink once.
    if (spill.failed) return false;
    out.push_back('\n');
    return write(out);
}

}  // namespace ov::plist
