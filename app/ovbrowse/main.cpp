//===- main.cpp - ovbrowse: a command-line host of the library plug-in ---*- C++ -*-===//
#include <cstdio>
#include <string>

#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/Program.h"
#include "app/ovbrowse/ServeProgram.h"

namespace {

namespace browse = ov::app::browse;

// Turns the argument vector into one command's run and returns the exit status to
// browse::runProgram. What the shared parser can answer by itself ends the run first; then the
// common options are read, then the command's own, and only then does the command start. A failure
// in either reading prints its message on stderr and returns kExitUsage.
int run(int argc, char** argv) {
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
        // Both parameters are generic because commands read different option types; a command
        // without options of its own passes common, which has already been checked above.
        if (!parsed) return usage(parsed.message());
        browse::setRunMappings(parsed->maps);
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
    // This branch bypasses start: argv is handed on as it came, and setRunMappings is not called
    // here.
    if (command == "export") return start(common, browse::runExport);
    // The server's libraries (HTTP, TLS) are loaded by its own program alone.
    if (command == "serve") return browse::execServeProgram(argv);
    // The fallback: a command name that matched no comparison above runs the tree.
    return start(browse::outlineOptionsFrom(*common), browse::runTree);
}

}  // namespace

int main(int argc, char** argv) { browse::runProgram(argc, argv, run); }
