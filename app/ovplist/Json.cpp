//===- Json.cpp - ovplist json: a property list as JSON ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include "platform/plist/PlistJson.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ov::app::plisttool {

int jsonCommand(const ov::app::CommandLine& line) {
    const std::string& file = line.operands[0];
    const bool pretty = line.has("pretty");
    if (!maxExpansionIsValid("json", line)) return 2;
    ov::plist::ReadResult r = readOrComplain("json", file, readOptions(line, true));
    if (!r) return 1;
    // In pieces: the text of a large list is many times its size in memory.
    const bool written = ov::plist::writeJson(r.root(), pretty, [](std::string_view piece) {
        return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
    });
    if (!written || std::fflush(stdout) != 0) {
        complain("json", std::string("cannot write standard output: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace ov::app::plisttool
