//===- CommandFailure.cpp - why a command failed, for its error line and its JSON ---*- C++ -*-===//
#include "app/ovbrowse/host/CommandFailure.h"

#include <cstdio>

#include "app/common/CommandLine.h"
#include "platform/plist/PlistJson.h"

namespace ov::app::browse {

// The closing brace is taken off and put back after the new member, so document must end in
// exactly that brace and already hold a member: {"a":1} becomes
// {"a":1,"error":{"code":"no-tree","message":"..."}}.
void appendJsonError(std::string& document, const CommandFailure& failure) {
    if (!document.empty() && document.back() == '}') document.pop_back();
    document += ",\"error\":{\"code\":";
    ov::plist::appendJsonString(document, failure.code);
    document += ",\"message\":";
    ov::plist::appendJsonString(document, failure.message);
    document += "}}";
}

int reportFailure(std::string_view command, const CommandFailure& failure) {
    // The length goes along because a string_view need not end in a null character.
    std::fprintf(stderr, "ovbrowse %.*s: %s\n", static_cast<int>(command.size()), command.data(),
                 failure.message.c_str());
    return ov::app::kExitFailure;
}

}  // namespace ov::app::browse
