//===- OVLog.cpp - the host's log ---*- C++ -*-===//
#include "host/OVLog.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

namespace {

// Filters messages by level, formats them and passes each line to a replaceable sink or to
// standard error. Both public logging calls lead to emit, which checks the threshold before it
// builds any text. The threshold is one atomic that holds kUnread until its first use reads the
// environment; the sink sits behind a mutex of its own.
constexpr int kUnread = INT_MIN;
constexpr int kDefaultThreshold = OVLogLevelFailure;

// A local static is built on first call, so logging also works from another file's static
// initialiser.
std::atomic<int>& thresholdSlot() {
    static std::atomic<int> slot{kUnread};
    return slot;
}

int thresholdFromEnvironment() {
    const char* text = std::getenv("OV_LOG_LEVEL");
    if (!text || !*text) return kDefaultThreshold;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be a number in range: "16" gives 16, while "16x" stops at the x and
    // gives the default 2. INT_MIN is refused because it is kUnread.
    if (errno != 0 || end == text || *end != '\0' || value < INT_MIN + 1 || value > INT_MAX) return kDefaultThreshold;
    return static_cast<int>(value);
}

struct SinkSlot {
    std::mutex lock;
    std::function<void(int, const std::string&)> sink;
};

SinkSlot& sinkSlot() {
    static SinkSlot slot;
    return slot;
}

void writeAll(const std::string& line) {
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        // A signal may interrupt the call before any byte is written; the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        // write may take only part of the line, so the loop goes on from the first unwritten byte.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void emit(std::string_view message, int level, std::string_view argument) {
    // Higher levels are more detailed: with threshold 2, a level 16 message stops here.
    if (level > OVLogThreshold()) return;
    std::string line = "ovbrowse[" + std::to_string(level) + "]: " + OVLogFormat(message, argument);
    std::function<void(int, const std::string&)> sink;
    {
        SinkSlot& slot = sinkSlot();
        std::lock_guard guard(slot.lock);
        // The copy keeps the callable alive if another thread replaces the sink during the call.
        sink = slot.sink;
    }
    // The sink runs without the lock, so that it may log or replace itself.
    if (sink) {
        sink(level, line);
        return;
    }
    // Only standard error gets the newline; a sink receives the line without it.
    line += '\n';
    writeAll(line);
}

}  // namespace

int OVLogThreshold() {
    std::atomic<int>& slot = thresholdSlot();
    int value = slot.load(std::memory_order_acquire);
    if (value != kUnread) return value;
    int expected = kUnread;
    const int fromEnvironment = thresholdFromEnvironment();
    // Stores only if the slot is still unread, so a threshold set by another thread meanwhile is
    // kept, and the load below returns whichever value won.
    slot.compare_exchange_strong(expected, fromEnvironment, std::memory_order_acq_rel);
    return slot.load(std::memory_order_acquire);
}

void OVLogSetThreshold(int threshold) {
    // kUnread would make the next reader consult the environment again.
    thresholdSlot().store(threshold == kUnread ? kUnread + 1 : threshold, std::memory_order_release);
}

void OVLogSetSink(std::function<void(int level, const std::string& line)> sink) {
    SinkSlot& slot = sinkSlot();
    std::lock_guard guard(slot.lock);
    slot.sink = std::move(sink);
}

std::string OVLogFormat(std::string_view message, std::string_view argument) {
    const std::size_t at = message.find("%@");
    if (at == std::string_view::npos) return std::string(message);
    std::string out;
    out.reserve(message.size() + argument.size());
    out.append(message.substr(0, at));
    out.append(argument);
    // Skips the two characters of the placeholder. The argument is not searched again: "a %@ %@"
    // with "x" gives "a x %@".
    out.append(message.substr(at + 2));
    return out;
}

void OVLog(std::string_view message, int level, const void* /*object*/, std::string_view argument) {
    emit(message, level, argument);
}

void OVLogDef(std::string_view message, int level, const void* /*object*/, std::string_view argument) {
    emit(message, level, argument);
}
