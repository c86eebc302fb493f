//===- CoreTestSupport.h - a recording path watcher and preference writers for core tests ---*- C++ -*-===//
//
// The test process's preferences folder is fresh (main sets $OV_PREFERENCES_DIR before
// anything reads it); tests rewrite its domain files and synchronise the store.
//
// Owns: the recording watcher (tests/support) lives as long as the process.
// Threads: the watcher may be called from any thread (a short lock); the rest only from
// the test thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/OVMelvanoPlugin.h"
#include "host/OVConstants.h"
#include "host/OVPathWatcher.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/services/Preferences.h"

#include "CountingMachinery.h"
#include "RecordingPathWatcher.h"
#include "core/OVMediaManagerInternal.h"

namespace coretest {

/// The application domain the tests' process reads its own preferences from.
inline constexpr std::string_view kApplicationDomain = "org.ovbrowse.coretest";

/// The process's path watcher in these tests (main installs it, so that no real watcher
/// is ever made); fixtures clear its log.
inline const std::shared_ptr<ovtest::RecordingPathWatcher>& sharedRecorder() {
    static const auto shared = std::make_shared<ovtest::RecordingPathWatcher>();
    return shared;
}
inline ovtest::RecordingPathWatcher& watcher() { return *sharedRecorder(); }
inline void installRecordingWatcher() { OVPathWatcher::setSharedPathWatcher(sharedRecorder()); }
inline void forgetWatcherCalls() { (void)watcher().take(); }
/// The calls made for observer since the record was last taken; the record starts again.
inline std::vector<ovtest::WatcherCall> takeCallsFor(const OVPathWatcherObserver* observer) {
    std::vector<ovtest::WatcherCall> calls = watcher().take();
    std::erase_if(calls, [&](const ovtest::WatcherCall& call) { return call.observer != observer; });
    return calls;
}

/// The process's load machinery, counting the workers; main installs it.
inline ovtest::CountingMachinery& machinery() {
    static auto* counting = new ovtest::CountingMachinery(OVMediaManagerInternalMachinery());
    return *counting;
}

inline ov::platform::PreferencesStore& store() { return ov::platform::PreferencesStore::standard(); }

/// Replaces (or with none, removes) the shared list of library files.
inline void setLibraryList(std::optional<ov::plist::MutableValue> value) {
    ASSERT_TRUE(store().setValueForKey(OVTavrosPrefsMelvanoKey, std::move(value), OVTavrosPrefsDomainName));
    store().synchronize();
}

inline ov::plist::MutableValue textList(std::initializer_list<std::string_view> entries) {
    ov::plist::MutableValue list = ov::plist::MutableValue::array();
    for (std::string_view e : entries) list.append(ov::plist::MutableValue::string(e));
    return list;
}

/// Replaces (or removes) a value of the tests' own application domain.
inline void setApplicationValue(std::string_view key, std::optional<ov::plist::MutableValue> value) {
    ASSERT_TRUE(store().setValueForKey(key, std::move(value), kApplicationDomain));
    store().synchronize();
}

}  // namespace coretest
