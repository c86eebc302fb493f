//===- CoreTestSupport.h - a recording path watcher and preference writers for core tests ---*- C++ -*-===//
//
// The test process's preferences folder is fresh (main sets $OV_PREFERENCES_DIR before
// anything reads it); tests rewrite its domain files and synchronise the store.
//
// Owns: the recording watcher owns its log and lives as long as the process.
// Threads: the watcher may be called from any thread (a short lock); the rest only from
// the test thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/OVMelvanoPlugin.h"
#include "host/OVConstants.h"
#include "host/OVPathWatcher.h"
#include "platform/Preferences.h"
#include "platform/plist/PlistBuilder.h"

namespace coretest {

/// The application domain the tests' process reads its own preferences from.
inline constexpr std::string_view kApplicationDomain = "org.ovbrowse.coretest";

/// One call to the watcher, as "watch /a/b", "remove <none>", "removeAll".
struct WatchCall {
    std::string text;
    friend bool operator==(const WatchCall&, const WatchCall&) = default;
};
inline void PrintTo(const WatchCall& call, std::ostream* os) { *os << call.text; }

class RecordingPathWatcher final : public OVPathWatcher {
public:
    void watchPath(const OVOptionalPath& path, OVPathWatcherObserver* o) override { record("watch", path, o); }
    void removePath(const OVOptionalPath& path, OVPathWatcherObserver* o) override { record("remove", path, o); }
    void refreshPath(const OVOptionalPath& path, OVPathWatcherObserver* o) override { record("refresh", path, o); }
    void removeAllPaths(OVPathWatcherObserver* o) override { record("removeAll", std::nullopt, o, false); }
    void refreshAllPaths(OVPathWatcherObserver* o) override { record("refreshAll", std::nullopt, o, false); }

    /// The calls made for observer, in order.
    [[nodiscard]] std::vector<WatchCall> callsFor(const OVPathWatcherObserver* observer) const {
        std::lock_guard guard(_lock);
        std::vector<WatchCall> calls;
        for (const auto& [who, call] : _calls)
            if (who == observer) calls.push_back(call);
        return calls;
    }
    void clear() {
        std::lock_guard guard(_lock);
        _calls.clear();
    }

private:
    void record(const char* what, const OVOptionalPath& path, const OVPathWatcherObserver* o, bool withPath = true) {
        std::string text = what;
        if (withPath) text += " " + path.value_or("<none>");
        std::lock_guard guard(_lock);
        _calls.emplace_back(o, WatchCall{std::move(text)});
    }
    mutable std::mutex _lock;
    std::vector<std::pair<const OVPathWatcherObserver*, WatchCall>> _calls;
};

/// The process's path watcher in these tests (main installs it, so that no real watcher
/// is ever made); fixtures clear its log.
inline const std::shared_ptr<RecordingPathWatcher>& sharedRecorder() {
    static const auto shared = std::make_shared<RecordingPathWatcher>();
    return shared;
}
inline RecordingPathWatcher& watcher() { return *sharedRecorder(); }
inline void installRecordingWatcher() { OVPathWatcher::setSharedPathWatcher(sharedRecorder()); }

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
