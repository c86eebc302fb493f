//===- Convert.cpp - ovplist convert: rewrite a property list as XML, binary or JSON ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include <cstdio>
#include <optional>

#include "app/common/TerminalText.h"
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistWriter.h"
#include "platform/system/OutputFile.h"

namespace ov::app::plisttool {

// Works in four steps, each of which ends the command when it fails: check the options, read the
// input, refuse what the format cannot hold, then write and commit the output. Faults in the
// options return 2 before the input is read; anything later returns 1. The output is opened only
// after the input has been read and checked, and a failed write returns before commit().
int convertCommand(const ov::app::CommandLine& line) {
    const std::string& in = line.operands[0];
    const std::string out = line.value("output").value_or("");
    const std::string format = line.value("format").value_or("xml");
    if (out.empty()) {
        complain("convert", "no output named (usage: ovplist convert FILE -o OUT)");
        return 2;
    }
    if (format != "xml" && format != "binary" && format != "json") {
        complain("convert", "unknown format " + format + " (xml, binary or json)");
        return 2;
    }

    if (!maxExpansionIsValid("convert", line)) return 2;
    // The binary form shares what the list shares: only a text expands it.
    ov::plist::ReadResult r = readOrComplain("convert", in, readOptions(line, format != "binary"));
    if (!r) return 1;

    // Only XML has this check, and it runs before the output is opened, so a refused list never
    // gets as far as OUT.
    if (format == "xml") {
        if (std::optional<std::string> where = ov::plist::findTextXmlCannotCarry(r.root())) {
            complain("convert", "the text at " + ov::app::terminalSafe(*where) +
                                    " holds a character that XML cannot carry; write it with --format binary");
            return 1;
        }
    }

    ov::platform::OutputFile output;
    if (ov::platform::Expected<void> opened = output.open(out); !opened) {
        complain("convert", opened.message());
        return 1;
    }
    // XML and JSON go out in pieces, so that a large list's text never sits whole in memory.
    ov::platform::Expected<void> wrote = ov::platform::succeeded();
    const ov::plist::TextSink sink = [&](std::string_view piece) {
        // The result is kept outside the sink because the writers return only a bool; the message
        // of a failed write is taken from it below.
        wrote = output.write(piece);
        return static_cast<bool>(wrote);
    };
    bool written = false;
    if (format == "xml") {
        written = ov::plist::writeXml(r.root(), sink);
    } else if (format == "binary") {
        // Unlike the two text forms, the binary list is built whole before its single write.
        written = static_cast<bool>(wrote = output.write(ov::plist::writeBinary(r.root())));
    } else {
        written = ov::plist::writeJson(r.root(), true, sink);
    }
    if (!written) {
        complain("convert", wrote.message());
        return 1;
    }
    if (ov::platform::Expected<void> committed = output.commit(); !committed) {
        complain("convert", committed.message());
        return 1;
    }
    return 0;
}

}  // namespace ov::app::plisttool
