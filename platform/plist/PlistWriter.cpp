//===- PlistWriter.cpp - XML property-list output ---*- C++ -*-===//
#include "platform/plist/PlistWriter.h"

#include "platform/plist/PlistDocument.h"
#include "platform/plist/PlistInternal.h"
#include "platform/plist/PlistJson.h"
#include "platform/system/OutputFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace ov::plist {
namespace {

// Turns a value tree into indented XML by mutual recursion: writeValue places the indentation, and
// writeScalarOrOpen writes the element and calls writeValue for its children. All text is appended
// to one string, and before each child the TextSpill is asked whether to stop, which is how a sink
// gets the text in pieces. The string form of writeXml runs without a sink, while writeXmlFile
// supplies one that feeds an OutputFile and commits only after every piece was accepted. A
// separate walk reports the path of the first text XML cannot hold.
void appendEscaped(std::string& out, std::string_view s) {
    detail::appendEscapedText<true>(
        out, s, [](unsigned char c) { return c == '&' || c == '<' || c == '>'; },
        [](std::string& o, unsigned c) {
            switch (c) {
            case '&': o.append("&amp;"); break;
            case '<': o.append("&lt;"); break;
            case '>': o.append("&gt;"); break;
            case '\t': o.push_back('\t'); break;
            case '\n': o.push_back('\n'); break;
            default:  // other controls, '\r' included, which XML would turn into '\n', and U+FFFE, U+FFFF
                // The reference is decimal: a carriage return is written as number 13, U+FFFE as
                // 65534.
                o.append("&#").append(std::to_string(c)).push_back(';');
            }
        });
}

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }

void writeValue(std::string& out, Value v, int depth, bool onKeyLine, detail::TextSpill& spill);

// Begins wherever writeValue left the line and ends it with a line feed. The value must not be
// none, since type() would dereference a null document. The optionals are dereferenced unchecked
// because the switch has settled the type.
void writeScalarOrOpen(std::string& out, Value v, int depth, detail::TextSpill& spill) {
    switch (v.type()) {
    case Type::String:
        out.append("<string>");
        appendEscaped(out, *v.asString());
        out.append("</string>\n");
        break;
    case Type::Integer: {
        // The longest integers, -9223372036854775808 and 18446744073709551615, take 20 characters,
        // so the conversion cannot run out of room.
        char buf[32];
        // asInteger() is empty for a value above INT64_MAX, so the flag has to choose the
        // accessor.
        auto r = v.isBigUnsigned() ? std::to_chars(buf, buf + sizeof buf, *v.asUnsigned())
                                   : std::to_chars(buf, buf + sizeof buf, *v.asInteger());
        out.append("<integer>").append(buf, r.ptr).append("</integer>\n");
        break;
    }
    case Type::Real: {
        double d = *v.asReal();
        out.append("<real>");
        // Spelled out here because to_chars may add a sign to a NaN; each NaN is written alike.
        if (std::isnan(d)) out.append("nan");
        else if (std::isinf(d)) out.append(d > 0 ? "inf" : "-inf");
        else {
            char buf[64];
            // Without a precision, to_chars gives the shortest text that reads back as the same
            // double: 0.1 stays 0.1, and 1e20 becomes 1e+20.
            auto r = std::to_chars(buf, buf + sizeof buf, d);
            out.append(buf, r.ptr);
        }
        out.append("</real>\n");
        break;
    }
    case Type::Boolean: out.append(*v.asBoolean() ? "<true/>\n" : "<false/>\n"); break;
    case Type::Date: out.append("<date>").append(formatDate(*v.asDate())).append("</date>\n"); break;
    case Type::Data: {
        auto d = *v.asData();
        out.append("<data>\n");
        // The same tabs as the closing tag gets, not one level more.
        std::string prefix(static_cast<std::size_t>(depth), '\t');
        detail::appendBase64(out, d, 60, prefix);
        indent(out, depth);
        out.append("</data>\n");
        break;
    }
    case Type::Array:
        if (v.size() == 0) {
            out.append("<array/>\n");
            break;
        }
        out.append("<array>\n");
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Asked before each child, so that text can leave while a large array is still being
            // written. Returning here leaves the element unclosed; writeXml finds out from
            // spill.failed.
            if (spill.full(out)) return;
            writeValue(out, v.at(i), depth + 1, false, spill);
        }
        indent(out, depth);
        out.append("</array>\n");
        break;
    case Type::Dictionary:
        if (v.size() == 0) {
            out.append("<dict/>\n");
            break;
        }
        out.append("<dict>\n");
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (spill.full(out)) return;
            indent(out, depth + 1);
            out.append("<key>");
            appendEscaped(out, v.keyAt(i));
            out.append("</key>");
            Value child = v.valueAt(i);
            // An empty container is a single tag and stays on the key's line like a scalar; a
            // filled one, or any data, starts its own line at the key's depth.
            bool container = (child.is(Type::Array) || child.is(Type::Dictionary)) && child.size();
            if (container || child.is(Type::Data)) {
                out.push_back('\n');
                writeValue(out, child, depth + 1, false, spill);
            } else {
                writeValue(out, child, depth + 1, true, spill);
            }
        }
        indent(out, depth);
        out.append("</dict>\n");
        break;
    }
}

void writeValue(std::string& out, Value v, int depth, bool onKeyLine, detail::TextSpill& spill) {
    if (!onKeyLine) indent(out, depth);
    writeScalarOrOpen(out, v, depth, spill);
}

void writeDocument(std::string& out, Value root, detail::TextSpill& spill) {
    out.append(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//OV//DTD PLIST 1.0//EN\" "
        "\"http://www.ovbrowse.example/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n");
    // None must be caught here, before type() is reached. The root is at depth 0, level with the
    // plist tag.
    if (root) writeValue(out, root, 0, false, spill);
    else out.append("<dict/>\n");
    out.append("</plist>\n");
}

bool xmlCannotCarry(std::string_view text) {
    // Bytes are read as unsigned: as a signed char, 0xC3 would be negative and pass for a control
    // character below 0x20.
    auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned c = p[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
        // U+FFFE and U+FFFF are three bytes in UTF-8, the first of them 0xEF. The length is cut to
        // what is left, so an 0xEF in last place is passed as 1 byte.
        if (c == 0xEF && detail::isXmlNonCharacter(p + i, std::min<std::size_t>(3, text.size() - i))) return true;
    }
    return false;
}

// The path grows on the way down and is cut back to mark after each child without a find. On true
// it is left as it stands, which is the answer: keys Tracks, 12 and Name give Tracks.12.Name.
bool findUncarriable(Value v, std::string& path) {
    if (v.is(Type::String)) return xmlCannotCarry(*v.asString());
    const std::size_t mark = path.size();
    if (v.is(Type::Array)) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            path.append("[").append(std::to_string(i)).append("]");
            if (findUncarriable(v.at(i), path)) return true;
            path.resize(mark);
        }
    } else if (v.is(Type::Dictionary)) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!path.empty()) path.push_back('.');
            path.append(v.keyAt(i));
            // The key is already on the path when it is tested, so a bad key is itself named in
            // the result.
            if (xmlCannotCarry(v.keyAt(i)) || findUncarriable(v.valueAt(i), path)) return true;
            path.resize(mark);
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> findTextXmlCannotCarry(Value root) {
    std::string path;
    // A bad string at the root gives an empty path, which is still a find: test the optional, not
    // the text.
    if (root && findUncarriable(root, path)) return path;
    return std::nullopt;
}

std::string writeXml(Value root) {
    std::string out;
    // An estimate that only spares reallocations: 1000 input bytes and 50 nodes reserve 1400. It
    // counts the whole document even when root is a small part of it.
    if (root.document()) out.reserve(root.document()->inputBytes() + root.document()->nodeCount() * 8);
    detail::TextSpill none;
    writeDocument(out, root, none);
    return out;
}

bool writeXml(Value root, const TextSink& write) {
    std::string out;
    detail::TextSpill spill{&write};
    writeDocument(out, root, spill);
    // Whatever is still in the string after the last spill goes out here; for a short text this
    // may be the only piece. After a failure the sink is not called again.
    return !spill.failed && write(out);
}

platform::Expected<void> writeXmlFile(Value root, const std::string& path) {
    // OutputFile takes "-" for standard output; here it is a file of that name.
    const std::string target = path == "-" ? "./-" : path;
    platform::OutputFile out;
    if (platform::Expected<void> opened = out.open(target); !opened) return opened;
    platform::Expected<void> wrote = platform::succeeded();
    const bool written = writeXml(root, [&](std::string_view piece) {
        // Kept outside the lambda because the sink can only answer true or false; the error itself
        // is returned below.
        wrote = out.write(piece);
        return static_cast<bool>(wrote);
    });
    if (!wrote) return wrote;
    // A piece that was written but not whole leaves no message of its own.
    if (!written) return platform::fail(platform::ErrorCode::Io, "");
    // Reached only when every piece was written; each earlier return skips the commit, which
    // leaves the file at path as it was.
    return out.commit();
}

}  // namespace ov::plist
