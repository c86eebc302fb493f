//===- Convert.cpp - ovplist convert: rewrite a property list as XML, binary or JSON ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include <cstdio>
#include <optional>

#include "app/common/TerminalText.h"
#include "platform/plist/PlistJson.h"
#include "platform/plist/PlistWriter.h"
#include "platform/system/OutputFile.h"

namespace ov::app::plisttool {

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

    if (format == "xml") {
        if (std::optional<std::string> where = ov::plist::findTextXmlCannotCarry(r.root())) {
            complain("convert", "the text at " + ov::app::terminalSafe(*where) +
                                    " holds a character that XML cannot carry; write it with --format binary");
            return 1;
        }
    }

    ov::platform::OutputFile output;
    std::string error;
    if (!output.open(out, &error)) {
        complain("convert", error);
        return 1;
    }
    // XML and JSON go out in pieces, so that a large list's text never sits whole in memory.
    const ov::plist::TextSink sink = [&](std::string_view piece) { return output.write(piece, &error); };
    bool written = false;
    if (format == "xml") {
        written = ov::plist::writeXml(r.root(), sink);
    } else if (format == "binary") {
        written = output.write(ov::plist::writeBinary(r.root()), &error);
    } else {
        written = ov::plist::writeJson(r.root(), true, sink);
    }
    if (!written || !output.commit(&error)) {
        complain("convert", error);
        return 1;
    }
    return 0;
}

}  // namespace ov::app::plisttool
