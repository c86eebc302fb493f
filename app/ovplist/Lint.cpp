//===- Lint.cpp - ovplist lint: check property-list files ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include <cstdio>

namespace ovplist {

int lintCommand(const Args& args) {
    if (helpShown(args, "usage: ovplist lint FILE...\n"
                       "Reads each file whole and prints \"FILE: OK\" or \"FILE: error at line L, column C: reason\"\n"
                       "(\"at byte N\" for a binary list). Exit 1 when any file fails."))
        return 0;
    if (args.empty()) {
        complain("lint", "no file given (usage: ovplist lint FILE...)");
        return 2;
    }
    for (const auto& a : args)
        if (a.size() > 1 && a[0] == '-') {
            complain("lint", "unknown option " + a);
            return 2;
        }
    int rc = 0;
    for (const auto& path : args) {
        ov::plist::ReadResult r = ov::plist::readFile(path);
        if (r) {
            std::printf("%s: OK\n", path.c_str());
        } else {
            std::printf("%s: %s\n", path.c_str(), describeFailure(r.error).c_str());
            rc = 1;
        }
    }
    return rc;
}

}  // namespace ovplist
