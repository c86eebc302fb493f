//===- Json.cpp - ovplist json: a property list as JSON ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include "platform/plist/PlistJson.h"

#include <cstdio>

namespace ovplist {

int jsonCommand(const ov::app::CommandLine& line) {
    const std::string& file = line.operands[0];
    const bool pretty = line.has("pretty");
    ov::plist::ReadResult r = readOrComplain("json", file);
    if (!r) return 1;
    std::string out = ov::plist::toJson(r.root(), pretty);
    out.push_back('\n');
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        complain("json", "cannot write standard output");
        return 1;
    }
    return 0;
}

}  // namespace ovplist
