//===- main.cpp - ovbrowse: a command-line host of the library plug-in ---*- C++ -*-===//
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/common/StandardOutput.h"
#include "app/ovbrowse/Commands.h"
#include "host/OVFileResolution.h"
#include "platform/RunLoop.h"

namespace {

int run(int argc, char** argv) {
    // The load worker hands the movie tree to this thread, which drives the loop.
    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();

    ov::app::CommandLine line = ov::app::parseCommandLine(ov::app::browse::tool(), argc, argv);
    if (std::optional<int> done = ov::app::answerWithoutRunning(ov::app::browse::tool(), line)) return *done;
    std::string error;
    std::optional<ov::app::browse::Options> parsed = ov::app::browse::optionsFrom(line, &error);
    if (!parsed) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return ov::app::browse::kExitUsage;
    }
    const ov::app::browse::Options& options = *parsed;
    std::vector<OVPathMapping> mappings;
    for (const std::string& map : options.maps)
        if (auto mapping = OVPathMappingFromText(map)) mappings.push_back(std::move(*mapping));
    OVFileResolution::shared().setRunMappings(std::move(mappings));
    if (options.command == "info") return ov::app::browse::runInfo(options);
    if (options.command == "watch") return ov::app::browse::runWatch(options);
    if (options.command == "library") return ov::app::browse::runLibrary(options);
    if (options.command == "menu") return ov::app::browse::runMenu(options);
    if (options.command == "open") return ov::app::browse::runOpen(options);
    if (options.command == "reveal") return ov::app::browse::runReveal(options);
    if (options.command == "search") return ov::app::browse::runSearch(options);
    if (options.command == "copy") return ov::app::browse::runCopy(options);
    if (options.command == "paste") return ov::app::browse::runPaste(options);
    if (options.command == "artwork") return ov::app::browse::runArtwork(options);
    if (options.command == "serve") return ov::app::browse::runServe(options);
    return ov::app::browse::runTree(options);
}

}  // namespace

int main(int argc, char** argv) {
    int status = ov::app::browse::kExitFailure;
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
