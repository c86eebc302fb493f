//===- LaunchReport.h - reading what ovtest_probe reports, within a limit ---*- C++ -*-===//
//
// Header only. A test makes a FIFO, has the code under test start ovtest_probe with it,
// and reads the probe's lines: the read ends when the probe closes the FIFO, so nothing
// waits on a clock except the outer limit.
//
// Owns: the FIFO's descriptor while reading. Threads: the test thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ovtest {

inline bool makeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

/// The probe's lines, or none when it did not write within limit.
inline std::optional<std::vector<std::string>> readProbeReport(
    const std::string& fifo, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    bool done = false;
    while (!done) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        // End of file before any writer came is no report yet; after one, it is the end.
        else if (n == 0 && !text.empty()) done = true;
    }
    ::close(fd);
    if (!done) return std::nullopt;
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

}  // namespace ovtest
