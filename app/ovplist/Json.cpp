//===- Json.cpp - ovplist json: a property list as JSON ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include "platform/plist/PlistJson.h"

#include <cstdio>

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
    std::string out = ov::plist::toJson(r.root(), pretty);
    out.push_back('\n');
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        complain("json", "cannot write standard output");
        return 1;
    }
    return 0;
}

}  // namespace ovplist
