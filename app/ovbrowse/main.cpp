//===- main.cpp - ovbrowse: a command-line host of the library plug-in ---*- C++ -*-===//
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "app/common/StandardOutput.h"
#include "app/ovbrowse/Commands.h"
#include "host/OVFileResolution.h"
#include "platform/system/RunLoop.h"

namespace {

namespace browse = ov::app::browse;

int run(int argc, char** argv) {
    // The load worker hands the movie tree to this thread, which drives the loop.
    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();

    ov::app::CommandLine line = ov::app::parseCommandLine(browse::tool(), argc, argv);
    if (std::optional<int> done = ov::app::answerWithoutRunning(browse::tool(), line)) return *done;
    auto usage = [&](const std::string& error) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return browse::kExitUsage;
    };
    ov::platform::Expected<browse::CommandOptions> common = browse::optionsFrom(line);
    if (!common) return usage(common.message());
    // The command's own options are read before anything runs; then the run's mappings.
    auto start = [&](const auto& parsed, auto run) {
        if (!parsed) return usage(parsed.message());
        std::vector<OVPathMapping> mappings;
        for (const std::string& map : parsed->maps)
            if (auto mapping = OVPathMappingFromText(map)) mappings.push_back(std::move(*mapping));
        OVFileResolution::shared().setRunMappings(std::move(mappings));
        return run(*parsed);
    };
    const std::string& command = common->command;
    if (command == "info") return start(common, browse::runInfo);
    if (command == "watch") return start(browse::outlineOptionsFrom(*common), browse::runWatch);
    if (command == "library") return start(common, browse::runLibrary);
    if (command == "menu") return start(browse::menuOptionsFrom(*common), browse::runMenu);
    if (command == "open") return start(browse::menuOptionsFrom(*common), browse::runOpen);
    if (command == "reveal") return start(browse::menuOptionsFrom(*common), browse::runReveal);
    if (command == "search") return start(common, browse::runSearch);
    if (command == "copy") return start(common, browse::runCopy);
    if (command == "paste") return start(common, browse::runPaste);
    if (command == "artwork") return start(browse::artworkOptionsFrom(*common), browse::runArtwork);
    if (command == "ls") return start(common, browse::runList);
    if (command == "show") return start(common, browse::runShow);
    if (command == "export") return start(common, browse::runExport);
    if (command == "serve") return start(common, browse::runServe);
    return start(browse::outlineOptionsFrom(*common), browse::runTree);
}

}  // namespace

int main(int argc, char** argv) {
    int status = browse::kExitFailure;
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
