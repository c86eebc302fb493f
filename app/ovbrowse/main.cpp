//===- main.cpp - ovbrowse: a command-line host of the library plug-in ---*- C++ -*-===//
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ovbrowse/Commands.h"
#include "platform/RunLoop.h"

namespace {

int run(int argc, char** argv) {
    // The load worker hands the movie tree to this thread, which drives the loop.
    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();

    ov::app::CommandLine line = ov::app::parseCommandLine(ovbrowse::tool(), argc, argv);
    if (std::optional<int> done = ov::app::answerWithoutRunning(ovbrowse::tool(), line)) return *done;
    std::string error;
    std::optional<ovbrowse::Options> options = ovbrowse::optionsFrom(line, &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return ovbrowse::kExitUsage;
    }
    if (options->command == "info") return ovbrowse::runInfo(*options);
    if (options->command == "watch") return ovbrowse::runWatch(*options);
    if (options->command == "library") return ovbrowse::runLibrary(*options);
    return ovbrowse::runTree(*options);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = run(argc, argv);
    // The process is ending and its memory with it: taking a tree of a hundred thousand
    // objects apart first would only add to the time a script waits for us.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
