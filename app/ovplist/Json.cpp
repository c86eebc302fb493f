//===- Json.cpp - ovplist json: a property list as JSON ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include "platform/plist/PlistJson.h"

#include <cstdio>

namespace ovplist {

int jsonCommand(const Args& args) {
    if (wantsHelp(args)) {
        std::puts("usage: ovplist json FILE [--pretty]\n"
                  "Writes the file's value as JSON: dates as {\"$date\": ...}, data as {\"$data\": BASE64},\n"
                  "non-finite reals as {\"$real\": \"nan\"|\"inf\"|\"-inf\"}.");
        return 0;
    }
    std::string file;
    bool pretty = false;
    for (const auto& a : args) {
        if (a == "--pretty") pretty = true;
        else if (a.size() > 1 && a[0] == '-') {
            complain("json", "unknown option " + a);
            return 2;
        } else if (file.empty()) file = a;
        else {
            complain("json", "one file only (usage: ovplist json FILE [--pretty])");
            return 2;
        }
    }
    if (file.empty()) {
        complain("json", "no file given (usage: ovplist json FILE [--pretty])");
        return 2;
    }
    ov::plist::ReadResult r = ov::plist::readFile(file);
    if (!r) {
        complain("json", file + ": " + describeFailure(r.error));
        return 1;
    }
    std::string out = ov::plist::toJson(r.root(), pretty);
    out.push_back('\n');
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        complain("json", "cannot write standard output");
        return 1;
    }
    return 0;
}

}  // namespace ovplist
