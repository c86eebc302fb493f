//===- SystemLog.cpp - the system log ---*- C++ -*-===//
#include "platform/system/SystemLog.h"

#include <syslog.h>
#include <memory>
#include <mutex>
#include <string>

namespace ov::platform {

namespace {

struct LogSink {
    std::mutex lock;
    std::shared_ptr<const std::function<void(std::string_view)>> sink;
};

LogSink& logSink() {
    static LogSink* sink = new LogSink();  // never destroyed: workers may log during exit
    return *sink;
}

}  // namespace

void systemLog(std::string_view line) {
    std::shared_ptr<const std::function<void(std::string_view)>> sink;
    {
        LogSink& s = logSink();
        std::lock_guard lock(s.lock);
        sink = s.sink;
    }
    if (sink) {
        (*sink)(line);
        return;
    }
    // The line is data, never a format.
    ::syslog(LOG_USER | LOG_NOTICE, "%s", std::string(line).c_str());
}

void setSystemLogSink(std::function<void(std::string_view)> sink) {
    auto shared = sink ? std::make_shared<const std::function<void(std::string_view)>>(std::move(sink)) : nullptr;
    LogSink& s = logSink();
    std::lock_guard lock(s.lock);
    s.sink = std::move(shared);
}

}  // namespace ov::platform
