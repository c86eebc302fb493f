//===- ServeProgram.cpp - ovbrowse serve, run by a program of its own ---*- C++ -*-===//
#include "app/ovbrowse/ServeProgram.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/ovbrowse/Commands.h"

// From the install rules: the way from the tools' folder to the server program.
#ifndef OV_SERVE_PROGRAM_FROM_TOOLS
#define OV_SERVE_PROGRAM_FROM_TOOLS "../libexec/ovbrowse/ovbrowse-serve"
#endif

namespace ov::app::browse {

int execServeProgram(char** argv) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        std::fprintf(stderr, "ovbrowse serve: cannot find the server program: %s\n", ec.message().c_str());
        return kExitFailure;
    }
    const std::string program = (self.parent_path() / OV_SERVE_PROGRAM_FROM_TOOLS).lexically_normal().string();
    std::fflush(stdout);
    std::fflush(stderr);
    argv[0] = const_cast<char*>(program.c_str());
    ::execv(program.c_str(), argv);
    std::fprintf(stderr, "ovbrowse serve: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    return kExitFailure;
}

}  // namespace ov::app::browse
