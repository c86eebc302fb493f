//===- Convert.cpp - ovplist convert: rewrite a property list as XML, binary or JSON ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "app/common/TerminalText.h"
#include "platform/OutputFile.h"
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistWriter.h"

namespace ovplist {
namespace {

constexpr const char* kUsage = "ovplist convert FILE -o OUT [--format xml|binary|json]";

// Standard input whole; none when it cannot be read.
std::optional<std::string> readStandardInput() {
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n == 0) return bytes;
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

int convertCommand(const Args& args) {
    if (helpShown(args, "usage: ovplist convert FILE -o OUT [--format xml|binary|json]\n"
                       "Rewrites FILE (XML or binary; - reads standard input) as an XML property list\n"
                       "(the default), a binary one, or JSON (as ovplist json --pretty writes it) in\n"
                       "OUT (- writes standard output). A symbolic link OUT is followed and the file it\n"
                       "names replaced; OUT is replaced only once the new file is whole, keeping its\n"
                       "permissions; an OUT that is not a regular file (a named pipe, a device, a\n"
                       "folder) is refused."))
        return 0;
    std::string in, out, format = "xml";
    bool haveIn = false, haveOut = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o" || a == "--output" || a == "--format") {
            if (i + 1 == args.size()) {
                complain("convert", a + " needs a value (usage: " + kUsage + ")");
                return 2;
            }
            (a == "--format" ? format : out) = args[++i];
            if (a != "--format") haveOut = true;
        } else if (a.starts_with("--format=")) {
            format = a.substr(9);
        } else if (a.starts_with("--output=")) {
            out = a.substr(9);
            haveOut = true;
        } else if (a.size() > 1 && a[0] == '-') {
            complain("convert", "unknown option " + a);
            return 2;
        } else if (!haveIn) {
            in = a;
            haveIn = true;
        } else {
            complain("convert", std::string("one input file only (usage: ") + kUsage + ")");
            return 2;
        }
    }
    if (!haveIn || !haveOut || in.empty() || out.empty()) {
        complain("convert", std::string("usage: ") + kUsage);
        return 2;
    }
    if (format != "xml" && format != "binary" && format != "json") {
        complain("convert", "unknown format " + format + " (xml, binary or json)");
        return 2;
    }

    ov::plist::ReadResult r;
    if (in == "-") {
        std::optional<std::string> bytes = readStandardInput();
        if (!bytes) {
            complain("convert", "cannot read standard input");
            return 1;
        }
        r = ov::plist::readBuffer(std::move(*bytes));
        if (!r) {
            complainRead("convert", "standard input", r.error);
            return 1;
        }
    } else {
        r = readOrComplain("convert", in);
        if (!r) return 1;
    }

    std::string text;
    if (format == "xml") {
        if (std::optional<std::string> where = ov::plist::findTextXmlCannotCarry(r.root())) {
            complain("convert", "the text at " + ov::app::terminalSafe(*where) +
                                    " holds a control character that XML cannot carry; write it with --format binary");
            return 1;
        }
        text = ov::plist::writeXml(r.root());
    } else if (format == "binary") {
        text = ov::plist::writeBinary(r.root());
    } else {
        text = ov::plist::toJson(r.root(), true);
        text.push_back('\n');
    }

    ov::platform::OutputFile output;
    std::string error;
    if (!output.open(out, &error) || !output.write(text, &error) || !output.commit(&error)) {
        complain("convert", ov::app::terminalSafe(error));
        return 1;
    }
    return 0;
}

}  // namespace ovplist
