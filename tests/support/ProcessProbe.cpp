//===- ProcessProbe.cpp - a program that tells how it was started ---*- C++ -*-===//
//
// ovtest_probe REPORT [ARG...] writes to REPORT (a file or a FIFO the test reads) one
// line each: "own-session yes|no" (its session differs from $OVTEST_PARENT_SESSION),
// "fds N,M,..." (every open descriptor), "cwd PATH", then "arg X" per argument. Tests of
// launching read it back instead of waiting on the process.
//===----------------------------------------------------------------------------===//
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    // Look before opening the report, so that its descriptor is not counted.
    std::string fds;
    for (int fd = 0; fd < 1024; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) continue;
        if (!fds.empty()) fds += ',';
        fds += std::to_string(fd);
    }
    char cwd[PATH_MAX] = "";
    if (!::getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
    const char* expected = std::getenv("OVTEST_PARENT_SESSION");
    const bool ownSession = expected && std::to_string(::getsid(0)) != expected;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fprintf(out, "own-session %s\nfds %s\ncwd %s\n", ownSession ? "yes" : "no", fds.c_str(), cwd);
    for (int i = 2; i < argc; ++i) std::fprintf(out, "arg %s\n", argv[i]);
    std::fclose(out);
    return 0;
}
