//===- main.cpp - ovbrowse: a command-line host of the library plug-in ---*- C++ -*-===//
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ovbrowse/Commands.h"
#include "platform/RunLoop.h"

namespace {

int run(int argc, char** argv) {
    // The load worker hands the movie tree to this thread, which drives the loop.
    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();

    std::vector<std::string> arguments(argv + 1, argv + argc);
    ovbrowse::ParsedCommandLine parsed = ovbrowse::parseCommandLine(arguments);
    if (parsed.usageError) {
        std::fprintf(stderr, "ovbrowse%s%s: %s\n", parsed.command.empty() ? "" : " ", parsed.command.c_str(),
                     parsed.usageError->c_str());
        return ovbrowse::kExitUsage;
    }
    if (parsed.generalHelp) {
        std::fputs(ovbrowse::generalHelp().c_str(), stdout);
        return ovbrowse::kExitSuccess;
    }
    const ovbrowse::Options& options = parsed.options;
    if (options.help) {
        std::fputs(ovbrowse::commandHelp(options.command).c_str(), stdout);
        return ovbrowse::kExitSuccess;
    }
    if (options.command == "info") return ovbrowse::runInfo(options);
    if (options.command == "watch") return ovbrowse::runWatch(options);
    if (options.command == "search") return ovbrowse::runSearch(options);
    if (options.command == "copy") return ovbrowse::runCopy(options);
    if (options.command == "paste") return ovbrowse::runPaste(options);
    return ovbrowse::runTree(options);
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
