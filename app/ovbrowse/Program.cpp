//===- Program.cpp - the start and end of an ovbrowse program ---*- C++ -*-===//
#include "app/ovbrowse/Program.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "app/common/StandardOutput.h"
#include "app/ovbrowse/Commands.h"
#include "host/OVFileResolution.h"
#include "platform/system/RunLoop.h"

namespace ov::app::browse {

void runProgram(int argc, char** argv, int (*run)(int argc, char** argv)) {
    // The load worker hands the movie tree to this thread, which drives the loop.
    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();
    int status = kExitFailure;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ovbrowse%s%s: out of memory\n", argc > 1 ? " " : "", argc > 1 ? argv[1] : "");
    }
    status = ov::app::closeStandardOutput(
        argc > 1 && argv[1][0] != '-' ? std::string("ovbrowse ") + argv[1] : "ovbrowse", status);
    // The process is ending and its memory with it: taking a tree of a hundred thousand
    // objects apart first would only add to the time a script waits for us.
    std::fflush(stderr);
    std::_Exit(status);
}

void setRunMappings(const std::vector<std::string>& maps) {
    std::vector<OVPathMapping> mappings;
    for (const std::string& map : maps)
        if (auto mapping = OVPathMappingFromText(map)) mappings.push_back(std::move(*mapping));
    OVFileResolution::shared().setRunMappings(std::move(mappings));
}

}  // namespace ov::app::browse
