//===- ServeMain.cpp - ovbrowse-serve: the program that ovbrowse serve becomes ---*- C++ -*-===//
#include <cstdio>
#include <string>

#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/Program.h"

namespace {

namespace browse = ov::app::browse;

// ovbrowse has answered --help and checked the command line before handing it over; it
// is read again here, the same way.
int run(int argc, char** argv) {
    ov::app::CommandLine line = ov::app::parseCommandLine(browse::tool(), argc, argv);
    if (std::optional<int> done = ov::app::answerWithoutRunning(browse::tool(), line)) return *done;
    ov::platform::Expected<browse::CommandOptions> options = browse::optionsFrom(line);
    if (!options || options->command != "serve") {
        std::fprintf(stderr, "%s\n",
                     options ? "ovbrowse-serve: run it as `ovbrowse serve`" : options.message().c_str());
        return browse::kExitUsage;
    }
    browse::setRunMappings(options->maps);
    return browse::runServe(*options);
}

}  // namespace

int main(int argc, char** argv) { browse::runProgram(argc, argv, run); }
