//===- Watch.cpp - ovbrowse watch: the tree, then a new one at each publication ---*- C++ -*-===//
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "app/common/TerminalText.h"
#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/host/BrowseHost.h"
#include "app/ovbrowse/host/Output.h"
#include "app/ovbrowse/host/StopRequests.h"
#include "app/ovbrowse/host/TreeOutput.h"
#include "host/OVMediaGroupWalk.h"
#include "host/OVPathWatcher.h"
#include "platform/system/Files.h"
#include "platform/system/FreedMemory.h"
#include "platform/system/RunLoop.h"

namespace ov::app::browse {
namespace {

using Clock = std::chrono::steady_clock;

// One event line on standard error, with the local time, flushed at once; any thread.
void writeEventLine(const std::string& text) {
    char stamp[32] = "";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(stderr, "ovbrowse watch: %s %s\n", stamp, ov::app::terminalSafe(text).c_str());
    std::fflush(stderr);
}

// ovbrowse's own watch of the library file, to tell the user what happened; the plug-in
// reloads by itself. The watcher tells a path's observers in the order they registered:
//   Announcer  registered before the plug-in: writes "reloading" before the plug-in even
//              starts the load (so no tree can come before its line, and a stop request
//              once the tree is out cannot lose the line);
//   Follower   registered after it: counts the changes the plug-in has acted on, so that
//              a load that ended after it tells how the change ended.
class Announcer final : public OVPathWatcherObserver {
public:
    void watchedPathChanged(const std::string&, std::uint64_t flags) override {
        if (flags == 0) return;  // attributes alone: nothing to re-read
        announce();
    }
    /// Writes the line unless this change has had one; any thread.
    void announce() {
        if (_open.exchange(true)) return;
        _started.store(Clock::now().time_since_epoch().count());
        writeEventLine("reloading");
        ov::platform::MainRunLoop::standard().wakeUp();
    }
    [[nodiscard]] bool open() const noexcept { return _open.load(); }
    [[nodiscard]] double millisecondsSinceStart() const {
        auto started = Clock::time_point(Clock::duration(_started.load()));
        return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    }
    /// The change has been told to its end.
    void close() noexcept { _open.store(false); }

private:
    std::atomic<bool> _open{false};
    std::atomic<Clock::rep> _started{0};
};

class Follower final : public OVPathWatcherObserver {
public:
    void watchedPathChanged(const std::string&, std::uint64_t flags) override {
        if (flags == 0) return;
        _handled.fetch_add(1);
        ov::platform::MainRunLoop::standard().wakeUp();
    }
    [[nodiscard]] unsigned handled() const noexcept { return _handled.load(); }

private:
    std::atomic<unsigned> _handled{0};
};

// Why the library the plug-in reads gave no new tree: the load's own reason (the file is
// not read again: a pipe put in its place would block).
std::string whyKept(const OVMediaManagerDescription& description) {
    std::optional<std::string> path = description.dBasePath();
    if (!path || path->empty()) return "no library";
    if (!ov::platform::fileExists(*path)) return *path + ": missing";
    if (std::optional<std::string> failure = description.loadFailure()) return *failure;
    return *path + ": unchanged";
}

class Watcher {
public:
    Watcher(const OutlineCommandOptions& options, BrowseHost& host, StopRequests& stop)
        : _options(options), _host(host), _stop(stop) {}

    int run() {
        OVMediaManager& manager = _host.manager();
        _observerToken = manager.addObserver([this](std::string_view key, ov::platform::ChangePhase phase) {
            if (key != OVRootMediaGroupKey) return;
            // A new tree that no line announced (the plug-in followed the preferences to
            // a file this watch had not reached yet): its line still comes first.
            if (phase == ov::platform::ChangePhase::Will && _printedOnce.load()) _announcer.announce();
            if (phase != ov::platform::ChangePhase::Did) return;
            _published.store(true);
            ov::platform::MainRunLoop::standard().wakeUp();
        });

        // Before the first load registers the plug-in's own watches (see Announcer).
        followLibraryPath(_announcer);
        bool ended = _host.beginHostingAndWait();
        followLibraryPath(_follower);
        _published.store(false);
        // Counted before the tree goes out: a change made as soon as it is read must not
        // be taken for one already told.
        unsigned told = _follower.handled();
        bool ok = print();
        if (ok && !_lastRoot)
            std::fprintf(stderr, "ovbrowse watch: %s; waiting for the library\n",
                         ended ? _host.whyNoTree().c_str() : "the first load did not end within 10 minutes");

        manager.setAutoReloadEnabled(true);  // re-reads the preferences
        _host.discardPrivatePreferences();
        while (ok && !_stop.stopRequested()) {
            ov::platform::MainRunLoop::standard().runUntil(
                [&] {
                    return _stop.stopRequested() || (_published.load() && _host.loadHasEnded()) ||
                           (_announcer.open() && _follower.handled() != told && _host.loadHasEnded());
                },
                std::chrono::hours(24));
            if (_stop.stopRequested()) break;
            if (_published.load() && _host.loadHasEnded()) {
                _published.store(false);
                told = _follower.handled();
                ok = print();
            } else if (_announcer.open() && _follower.handled() != told && _host.loadHasEnded()) {
                // The plug-in acted on the change and its load ended with no new tree.
                told = _follower.handled();
                _announcer.close();
                writeEventLine("kept the last tree: " + whyKept(_host.description()));
            }
            followLibraryPath(_announcer);
            followLibraryPath(_follower);
        }

        // Quiet down before the process ends: no reload, no watch report, no observer.
        manager.setAutoReloadEnabled(false);
        OVPathWatcher::sharedPathWatcher()->removeAllPaths(&_announcer);
        OVPathWatcher::sharedPathWatcher()->removeAllPaths(&_follower);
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
        if (_printedOnce.load() && view.root == _lastRoot) return true;
        if (_printedOnce.load()) {
            std::size_t groups = OVMediaGroupWalk::countDistinctGroups({view.root.get(), view.movies.get()});
            std::size_t objects = _host.manager().mediaObjects().size();
            char text[96];
            std::snprintf(text, sizeof text, "new tree: %zu groups, %zu objects (%.0f ms)", groups, objects,
                          _announcer.millisecondsSinceStart());
            writeEventLine(text);
            _announcer.close();
        }
        _printedOnce.store(true);
        _lastRoot = view.root;
        std::string out;
        if (_options.json) {
            appendTreeJson(out, view);
            out += '\n';
        } else {
            appendTreeOutline(out, view, _options.outline());
            out += '\n';
        }
        const bool written = writeToStdout(out);
        if (!written) _writeErrno = errno;
        // The previous tree and this text are gone now; a long watch must not keep
        // their pages.
        out = std::string();
        ov::platform::returnFreedMemory();
        return written;
    }

    // The plug-in may follow the preferences to another file; watch the one it reads.
    void followLibraryPath(OVPathWatcherObserver& observer) {
        std::optional<std::string>& watched = &observer == &_announcer ? _announcedPath : _followedPath;
        std::optional<std::string> path = _host.description().dBasePath();
        if (path == watched) return;
        auto watcher = OVPathWatcher::sharedPathWatcher();
        if (watched) watcher->removePath(watched, &observer);
        watched = std::move(path);
        if (watched) watcher->watchPath(watched, &observer);
    }

    const OutlineCommandOptions& _options;
    BrowseHost& _host;
    StopRequests& _stop;
    Announcer _announcer;
    Follower _follower;
    std::atomic<bool> _published{false};
    std::atomic<bool> _printedOnce{false};  // read by the publication observer
    std::uint64_t _observerToken = 0;
    std::optional<std::string> _announcedPath;
    std::optional<std::string> _followedPath;
    OVMediaGroupPtr _lastRoot;
    int _writeErrno = 0;
};

}  // namespace

int runWatch(const OutlineCommandOptions& options) {
    // A closed pipe shows as a failed write, which ends the command cleanly.
    ::signal(SIGPIPE, SIG_IGN);
    // A watch holds its tree for long: with one arena per walk thread it kept ~15 MB more
    // of the 100,000-track tree's heap resident; two cost the load ~6 %, one ~60 %.
    ov::platform::limitHeapArenas(2);
    StopRequests stop;  // first: before any thread starts
    if (ov::platform::Expected<void> started = stop.start(); !started) {
        std::fprintf(stderr, "ovbrowse watch: %s\n", started.message().c_str());
        return kExitFailure;
    }
    BrowseHost host("watch", HostLifetime::Lasting);
    if (!host.start(options.library, /*showExample=*/!options.json, /*keepPreferences=*/true)) {
        if (options.json) writeFailedTreeDocument(TreeView{}, host.startFailure());
        return kExitFailure;
    }
    return Watcher(options, host, stop).run();
}

}  // namespace ov::app::browse
