//===- Json.cpp - ovplist json: a property list as JSON ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include "platform/plist/PlistJson.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ovplist {

int jsonCommand(const Args& args) {
    if (helpShown(args, "usage: ovplist json FILE [--pretty]\n"
                       "Writes the file's value as JSON: dates as {\"$date\": ...}, data as {\"$data\": BASE64},\n"
                       "non-finite reals as {\"$real\": \"nan\"|\"inf\"|\"-inf\"}."))
        return 0;
    std::string file;
    bool pretty = false;
    if (!parseFileAndFlag(args, "json", "--pretty", "ovplist json FILE [--pretty]", file, pretty)) return 2;
    ov::plist::ReadResult r = readOrComplain("json", file);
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

}  // namespace ovplist
