//===- Lint.cpp - ovplist lint: check property-list files ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include <cstdio>

#include "app/common/TerminalText.h"

namespace ov::app::plisttool {

int lintCommand(const ov::app::CommandLine& line) {
    int rc = 0;
    // A document holds each shared object once: reading it is no walk of its tree.
    const ov::plist::ReadOptions options = readOptions(line, false);
    for (const auto& path : line.operands) {
        ov::plist::ReadResult r = readInput(path, options);
        if (r) {
            std::printf("%s: OK\n", ov::app::terminalSafe(path).c_str());
        } else {
            std::printf("%s: %s\n", ov::app::terminalSafe(path).c_str(), describeFailure(r.error).c_str());
            rc = 1;
        }
    }
    return rc;
}

}  // namespace ov::app::plisttool
