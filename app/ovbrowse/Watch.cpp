//===- Watch.cpp - ovbrowse watch: the tree, then a new one at each publication ---*- C++ -*-===//
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/ovbrowse/BrowseHost.h"
#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/Output.h"
#include "app/ovbrowse/StopRequests.h"
#include "app/ovbrowse/TreeOutput.h"
#include "host/OVPathWatcher.h"
#include "platform/Files.h"
#include "platform/RunLoop.h"

namespace ovbrowse {
namespace {

constexpr std::string_view kRootMediaGroupKey = "rootMediaGroup";

// ovbrowse's own watch of the library file, only to tell the user what it saw; the
// plug-in reloads by itself. Reports come on the watcher's thread: count and wake.
class LibraryChanges final : public OVPathWatcherObserver {
public:
    void watchedPathChanged(const std::string&, std::uint64_t flags) override {
        if (flags == 0) return;  // attributes alone: nothing to re-read
        _reports.fetch_add(1);
        ov::platform::MainRunLoop::standard().wakeUp();
    }
    [[nodiscard]] unsigned reports() const noexcept { return _reports.load(); }

private:
    std::atomic<unsigned> _reports{0};
};

class Watcher {
public:
    Watcher(const Options& options, BrowseHost& host, StopRequests& stop)
        : _options(options), _host(host), _stop(stop) {}

    int run() {
        OVMediaManager& manager = _host.manager();
        _observerToken = manager.addObserver([this](std::string_view key, ov::platform::ChangePhase phase) {
            if (key != kRootMediaGroupKey || phase != ov::platform::ChangePhase::Did) return;
            _published.store(true);
            ov::platform::MainRunLoop::standard().wakeUp();
        });

        bool ended = _host.loadAndWait();
        // A host demands the load lock once the manager is in use; reloads on a change of
        // the library wait for it to exist.
        (void)manager.loadDataLock(true);
        _published.store(false);
        // Watched before the first tree is printed, so that a change made as soon as it
        // is read is seen (and told) too.
        followLibraryPath();
        bool ok = print();
        if (ok && !_lastRoot)
            std::fprintf(stderr, "ovbrowse watch: %s; waiting for the library\n",
                         ended ? _host.whyNoTree().c_str() : "the first load did not end within 10 minutes");

        manager.setAutoReloadEnabled(true);
        unsigned seenReports = 0;
        while (ok && !_stop.stopRequested()) {
            ov::platform::MainRunLoop::standard().runUntil(
                [&] {
                    return _stop.stopRequested() || _changes.reports() != seenReports ||
                           (_published.load() && _host.loadHasEnded());
                },
                std::chrono::hours(24));
            // A change seen is told even when a stop came with it: the plug-in's own
            // watch may have reloaded and published before this one's report woke us.
            if (_changes.reports() != seenReports) {
                seenReports = _changes.reports();
                bool present = _watchedPath && ov::platform::fileExists(*_watchedPath);
                std::fprintf(stderr, "ovbrowse watch: %s\n",
                             present ? "library changed: reloading" : "library missing: keeping the last tree");
            }
            if (_stop.stopRequested()) break;
            if (_published.load() && _host.loadHasEnded()) {
                _published.store(false);
                ok = print();
                followLibraryPath();
            }
        }

        // Quiet down before the process ends: no reload, no watch report, no observer.
        manager.setAutoReloadEnabled(false);
        OVPathWatcher::sharedPathWatcher()->removeAllPaths(&_changes);
        _host.stopWatching();
        (void)_host.waitForLoadToEnd(std::chrono::seconds(30));
        manager.removeObserver(_observerToken);
        // A reader that went away ends the command as it wanted; any other failure to
        // write (a full disk) is ours.
        if (ok || _writeErrno == EPIPE) {
            std::clearerr(stdout);
            return kExitSuccess;
        }
        std::fprintf(stderr, "ovbrowse watch: cannot write standard output: %s\n", std::strerror(_writeErrno));
        return kExitFailure;
    }

private:
    // Prints the published tree when it is a new one; false once standard output is gone.
    bool print() {
        TreeView view = takeTreeView(_host.manager(), _host.description());
        if (_printedOnce && view.root == _lastRoot) return true;
        _printedOnce = true;
        _lastRoot = view.root;
        std::string out;
        if (_options.json) {
            appendTreeJson(out, view);
            out += '\n';
        } else {
            appendTreeOutline(out, view, _options.depth, _options.objects);
            out += '\n';
        }
        if (writeToStdout(out)) return true;
        _writeErrno = errno;
        return false;
    }

    // The plug-in may follow the preferences to another file; watch the one it reads.
    void followLibraryPath() {
        std::optional<std::string> path = _host.description().dBasePath();
        if (path == _watchedPath) return;
        auto watcher = OVPathWatcher::sharedPathWatcher();
        if (_watchedPath) watcher->removePath(_watchedPath, &_changes);
        _watchedPath = std::move(path);
        if (_watchedPath) watcher->watchPath(_watchedPath, &_changes);
    }

    const Options& _options;
    BrowseHost& _host;
    StopRequests& _stop;
    LibraryChanges _changes;
    std::atomic<bool> _published{false};
    std::uint64_t _observerToken = 0;
    std::optional<std::string> _watchedPath;
    OVMediaGroupPtr _lastRoot;
    bool _printedOnce = false;
    int _writeErrno = 0;
};

}  // namespace

int runWatch(const Options& options) {
    // A closed pipe shows as a failed write, which ends the command cleanly.
    ::signal(SIGPIPE, SIG_IGN);
    StopRequests stop;  // first: before any thread starts
    std::string error;
    if (!stop.start(&error)) {
        std::fprintf(stderr, "ovbrowse watch: %s\n", error.c_str());
        return kExitFailure;
    }
    BrowseHost host("watch");
    if (!host.start(options.library, /*showExample=*/true)) return kExitFailure;
    return Watcher(options, host, stop).run();
}

}  // namespace ovbrowse
