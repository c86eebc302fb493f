//===- main.cpp - ovbrowse: a command-line host of the library plug-in ---*- C++ -*-===//
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/StandardOutput.h"
#include "app/ovbrowse/Commands.h"
#include "host/OVFileResolution.h"
#include "platform/system/RunLoop.h"

namespace {

int run(int argc, char** argv) {
    // The load worker hands the movie tree to this thread, which drives the loop.
    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();

    ov::app::CommandLine line = ov::app::parseCommandLine(ovbrowse::tool(), argc, argv);
    if (std::optional<int> done = ov::app::answerWithoutRunning(ovbrowse::tool(), line)) return *done;
    std::string error;
    std::optional<ovbrowse::Options> parsed = ovbrowse::optionsFrom(line, &error);
    if (!parsed) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return ovbrowse::kExitUsage;
    }
    const ovbrowse::Options& options = *parsed;
    std::vector<OVPathMapping> mappings;
    for (const std::string& map : options.maps)
        if (auto mapping = OVPathMappingFromText(map)) mappings.push_back(std::move(*mapping));
    OVFileResolution::shared().setRunMappings(std::move(mappings));
    if (options.command == "info") return ovbrowse::runInfo(options);
    if (options.command == "watch") return ovbrowse::runWatch(options);
    if (options.command == "library") return ovbrowse::runLibrary(options);
    if (options.command == "menu") return ovbrowse::runMenu(options);
    if (options.command == "open") return ovbrowse::runOpen(options);
    if (options.command == "reveal") return ovbrowse::runReveal(options);
    if (options.command == "search") return ovbrowse::runSearch(options);
    if (options.command == "copy") return ovbrowse::runCopy(options);
    if (options.command == "paste") return ovbrowse::runPaste(options);
    if (options.command == "artwork") return ovbrowse::runArtwork(options);
    if (options.command == "serve") return ovbrowse::runServe(options);
    return ovbrowse::runTree(options);
}

}  // namespace

int main(int argc, char** argv) {
    int status = ovbrowse::kExitFailure;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ovbrowse%s%s: out of memory\n", argc > 1 ? " " : "", argc > 1 ? argv[1] : "");
    }
    status = ovapp::closeStandardOutput(argc > 1 && argv[1][0] != '-' ? std::string("ovbrowse ") + argv[1] : "ovbrowse",
                                        status);
    // The process is ending and its memory with it: taking a tree of a hundred thousand
    // objects apart first would only add to the time a script waits for us.
    std::fflush(stderr);
    std::_Exit(status);
}
