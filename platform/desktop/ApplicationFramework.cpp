//===- ApplicationFramework.cpp - the application framework's version number ---*- C++ -*-===//
#include "platform/desktop/ApplicationFramework.h"

#include <atomic>

namespace ov::platform {

namespace {

// Keeps one version number for the whole process, created on first use; relaxed ordering makes
// each read and write atomic but orders no other memory around them.
std::atomic<double>& versionNumber() noexcept {
    static std::atomic<double> version{1001.0};
    return version;
}

}  // namespace

double applicationFrameworkVersionNumber() noexcept { return versionNumber().load(std::memory_order_relaxed); }

void setApplicationFrameworkVersionNumber(double version) noexcept {
    versionNumber().store(version, std::memory_order_relaxed);
}

}  // namespace ov::platform
