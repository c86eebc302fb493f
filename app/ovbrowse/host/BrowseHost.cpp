//===- BrowseHost.cpp - preferences, the bundle and one load, as a host does ---*- C++ -*-===//
#include "app/ovbrowse/host/BrowseHost.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/common/TerminalText.h"
#include "app/ovbrowse/host/LibraryPreference.h"
#include "host/OVConstants.h"
#include "host/OVPathWatcher.h"
#include "host/OVPluginHosting.h"
#include "host/OVPluginManager.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistWriter.h"
#include "platform/services/Preferences.h"
#include "platform/system/Files.h"
#include "platform/system/RunLoop.h"
#include "platform/system/URL.h"

namespace ov::app::browse {
namespace {

namespace fs = std::filesystem;

// The tools' folder: the server program lies apart from the tools, and looks from theirs.
std::optional<std::string> programFolder() {
    // /proc/self/exe is the link Linux keeps to the running executable, so the answer depends
    // neither on argv[0] nor on the current directory. When it cannot be read, the result is none
    // and exampleLibraryPath skips the candidates it would look up from this folder.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
#ifdef OV_TOOLS_FROM_SERVE_PROGRAM
    if (exe.filename() == "ovbrowse-serve")
        return (exe.parent_path() / OV_TOOLS_FROM_SERVE_PROGRAM).lexically_normal().string();
#endif
    return exe.parent_path().string();
}

// The watcher of a process that ends after one load.
class UnwatchingPathWatcher final : public OVPathWatcher {
public:
    void watchPath(const OVOptionalPath&, OVPathWatcherObserver*) override {}
    void removePath(const OVOptionalPath&, OVPathWatcherObserver*) override {}
    void refreshPath(const OVOptionalPath&, OVPathWatcherObserver*) override {}
    void removeAllPaths(OVPathWatcherObserver*) override {}
    void refreshAllPaths(OVPathWatcherObserver*) override {}
};

}  // namespace

// The first candidate that holds wins. The environment value is taken as it stands, with no check
// that the file exists, and an empty value counts as unset; the other candidates must pass
// fileExists.
std::optional<std::string> exampleLibraryPath() {
    if (const char* env = std::getenv("OV_EXAMPLE_LIBRARY"); env && *env) return std::string(env);
    if (std::optional<std::string> bin = programFolder()) {
        // The ".." is folded in the text alone, without asking the file system: a program in
        // /opt/x/bin looks for /opt/x/examples/Library.xml.
        std::string beside = (fs::path(*bin) / ".." / "examples" / "Library.xml").lexically_normal().string();
        if (ov::platform::fileExists(beside)) return beside;
#ifdef OV_INSTALLED_EXAMPLE_LIBRARY
        std::string installed = (fs::path(*bin) / OV_INSTALLED_EXAMPLE_LIBRARY).lexically_normal().string();
        if (ov::platform::fileExists(installed)) return installed;
#endif
    }
#ifdef OV_SOURCE_EXAMPLE_LIBRARY
    if (ov::platform::fileExists(OV_SOURCE_EXAMPLE_LIBRARY)) return std::string(OV_SOURCE_EXAMPLE_LIBRARY);
#endif
    return std::nullopt;
}

BrowseHost::BrowseHost(std::string command, HostLifetime lifetime)
    : _command(std::move(command)), _lifetime(lifetime) {}

// Either step's failure is printed and kept in _startFailure under kNoPlugin. The private folder
// is kept only when start succeeds and keepPreferences is true; after a failure it goes at once,
// which also lets the held signals through.
bool BrowseHost::start(const std::optional<std::string>& library, bool showExample, bool keepPreferences) {
    const ov::platform::Expected<void> prepared = preparePreferences(library, showExample);
    bool ok = static_cast<bool>(prepared);
    // Declared ahead of the chain because the else-if assigns it and the branch then reads its
    // message.
    ov::platform::Expected<void> loaded = ov::platform::succeeded();
    if (!ok) {
        const std::string error = prepared.message();
        std::fprintf(stderr, "ovbrowse %s: %s\n", _command.c_str(), error.c_str());
        _startFailure = {kNoPlugin, error};
    } else if (!(loaded = loadPlugin())) {
        const std::string error = loaded.message();
        std::fprintf(stderr, "%s\n", error.c_str());
        // loadPlugin's message is already a whole line and is printed so, but startFailure
        // promises the text without the command's name: "ovbrowse: cannot load X" is stored as
        // "cannot load X".
        constexpr std::string_view kPrefix = "ovbrowse: ";
        _startFailure = {kNoPlugin, error.starts_with(kPrefix) ? error.substr(kPrefix.size()) : error};
        ok = false;
    } else {
        // Read before the discard below, while the private folder still holds the file that the
        // plug-in was given.
        _preference = readLibraryPreference();
    }
    if (!ok || !keepPreferences) discardPrivatePreferences();
    return ok;
}

// The watches go first, so that a manager that watches paths is no longer registered when the
// private folder disappears.
BrowseHost::~BrowseHost() {
    stopWatching();
    discardPrivatePreferences();
}

// May be called again at no cost: the cleared folder name and flag make a second call do nothing,
// which matters because start and the destructor both call it. A failed removal is ignored through
// ec rather than thrown. The preferences store is not pointed back at its earlier folder, so read
// what is needed from it before this call.
void BrowseHost::discardPrivatePreferences() {
    if (!_privateFolder.empty()) {
        std::error_code ec;
        fs::remove_all(_privateFolder, ec);
        _privateFolder.clear();
    }
    // A signal that came meanwhile acts now, with nothing left behind.
    if (_signalsHeld) {
        _signalsHeld = false;
        // Restores the whole earlier mask instead of unblocking four signals, so one that the
        // caller had blocked itself stays blocked. A waiting signal can end the process inside
        // this call, hence the folder's removal comes first.
        pthread_sigmask(SIG_SETMASK, &_signalsBefore, nullptr);
    }
}

// A library that is passed in wins over the example. The steps then run in a fixed order: hold the
// signals, make the folder, point the store at it, write the file. A failure midway undoes nothing
// here; discardPrivatePreferences does that, called by start or by the destructor.
ov::platform::Expected<void> BrowseHost::preparePreferences(const std::optional<std::string>& library,
                                                            bool showExample) {
    using ov::platform::ErrorCode;
    using ov::platform::fail;
    std::optional<std::string> path = library;
    // Only a user who has no preferences at all sees the example; broken preferences are
    // told, never papered over.
    if (!path && showExample) {
        LibraryPreference preference = readLibraryPreference();
        if (preference.state == LibraryPreference::State::NoFile) {
            path = exampleLibraryPath();
            if (path)
                std::fprintf(stderr, "ovbrowse: %s; showing the example library %s\n",
                             ov::app::terminalSafe(preference.problem).c_str(), ov::app::terminalSafe(*path).c_str());
        }
    }
    // Nothing was passed in and no example applies: no signal is held, the store keeps its folder,
    // and the plug-in reads the user's own preferences.
    if (!path) return ov::platform::succeeded();

    std::error_code ec;
    // A relative path is resolved against the current directory, since the preferences carry a
    // file URL. From /home/u, "x/../Library.xml" becomes /home/u/Library.xml.
    fs::path absolute = fs::absolute(*path, ec);
    if (ec) return fail(ErrorCode::NotFound, "cannot make " + *path + " an absolute path: " + ec.message());
    std::string libraryPath = absolute.lexically_normal().string();

    // Held from before the folder exists until it is gone again: the default action of
    // these signals would end the process with the folder left behind.
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
    // The flag guards _signalsBefore: a second call would save a mask that already blocks these
    // four, and restoring it would never let them through. The mask belongs to the calling thread,
    // and threads started while it is in force inherit it.
    if (!_signalsHeld && pthread_sigmask(SIG_BLOCK, &held, &_signalsBefore) == 0) _signalsHeld = true;

    fs::path pattern = fs::temp_directory_path(ec) / "ovbrowse-XXXXXX";
    if (ec) pattern = "/tmp/ovbrowse-XXXXXX";
    std::string folder = pattern.string();
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer,
    // and folder holds the real name afterwards. It creates the folder for its owner alone.
    if (!::mkdtemp(folder.data()))
        return fail(ErrorCode::Io, "cannot make a private preferences folder in " + pattern.parent_path().string() +
                                       ": " + std::generic_category().message(errno));
    // Recorded as soon as the folder exists, so that a failure in the steps below still leaves
    // discardPrivatePreferences something to remove.
    _privateFolder = folder;
    // Before the plug-in is made, so that its readers and the preferences path it watches
    // all see the private folder.
    ov::platform::PreferencesStore::standard().setFolder(_privateFolder);

    ov::plist::MutableValue list = ov::plist::MutableValue::array();
    // The value is a list of URL strings, here with a single entry.
    list.append(ov::plist::MutableValue::string(ov::platform::URL::fileURLWithPath(libraryPath).absoluteString()));
    ov::plist::MutableValue domain = ov::plist::MutableValue::dictionary();
    domain.set(OVTavrosPrefsMelvanoKey, std::move(list));
    // The folder is new, ours alone, and gone when the command ends: its file is written
    // once, without the wait for the disk that a user's preferences get.
    const std::string file = ov::platform::PreferencesStore::standard().pathForDomain(OVTavrosPrefsDomainName);
    if (!ov::platform::writeNewFile(file, ov::plist::writeXml(ov::plist::buildHandle(domain).value()), 0600))
        return fail(ErrorCode::Io, "cannot write the private preferences in " + _privateFolder);
    return ov::platform::succeeded();
}

// The application domain and the path watcher are set before the registry is asked, so that they
// are in place while the plug-in is made. After a failure _manager is null, and manager(),
// description() and the load methods must not be used, since they dereference without a check.
ov::platform::Expected<void> BrowseHost::loadPlugin() {
    ov::platform::PreferencesStore::standard().setApplicationDomain("org.ovbrowse");
    if (_lifetime == HostLifetime::OneLoad) OVPathWatcher::setSharedPathWatcher(std::make_shared<UnwatchingPathWatcher>());
    ov::platform::Expected<OVMediaManagerPtr> loaded = OVPluginHosting::loadPlugin(kPluginIdentifier, std::nullopt);
    if (!loaded) return ov::platform::fail(ov::platform::ErrorCode::NotFound, "ovbrowse: " + loaded.message());
    _manager = std::move(*loaded);
    _description = _manager->description();
    // whyNoTree and noTree need a description, so a manager without one counts as a failed load
    // and is let go here.
    if (!_description) {
        _manager.reset();
        return ov::platform::fail(ov::platform::ErrorCode::NotFound,
                                  "ovbrowse: cannot load the plug-in from " + OVPluginManager::defaultPluginsFolder() +
                                      ": its manager does not describe its library (OVMediaManagerDescription)");
    }
    return ov::platform::succeeded();
}

bool BrowseHost::loadHasEnded() const noexcept { return _manager->hasLoadEnded(); }

// loadAndWait and beginHostingAndWait differ only in how they start the load; both end here. The
// caller is held until the load ends or the limit passes, while the run loop goes on serving the
// main thread.
bool BrowseHost::waitForLoadToEnd(std::chrono::milliseconds limit) {
    return ov::platform::MainRunLoop::standard().runUntil([this] { return loadHasEnded(); }, limit);
}

bool BrowseHost::loadAndWait(std::chrono::milliseconds limit) {
    _manager->loadData();
    return waitForLoadToEnd(limit);
}

bool BrowseHost::beginHostingAndWait(std::chrono::milliseconds limit) {
    _manager->beginHosting();
    return waitForLoadToEnd(limit);
}

// The causes are tried in order: no path in the description, an empty path, the load's own reason,
// and last a fresh attempt to open the file. If that attempt succeeds or fails in some other way,
// only the general line is left.
std::string BrowseHost::whyNoTree() const {
    std::optional<std::string> path = _description->dBasePath();
    if (!path) {
        if (_preference.state != LibraryPreference::State::Usable) return _preference.problem;
        return "no library is named in the preferences (" + _preference.file + ")";
    }
    if (path->empty()) return "the library cannot be found: " + *path;
    // The load's own reason: reading the file again could block, take long or differ.
    if (std::optional<std::string> failure = _description->loadFailure()) return *failure;
    ov::platform::OpenResult opened = ov::platform::openForReading(*path, 0);
    if (opened.failure == ov::platform::OpenFailure::NotFound) return "the library cannot be found: " + *path;
    if (opened.failure == ov::platform::OpenFailure::NotPermitted) return opened.reason;
    return "no tree was published from " + *path;
}

// A load still running has no outcome to explain, so whyNoTree is not asked. The ten minutes in
// the text are written by hand to match kLoadTimeLimit; change both together. A path that is
// present but empty still counts as named and gives kNoTree.
CommandFailure BrowseHost::noTree(bool loadEnded) const {
    if (!loadEnded) return {kTimedOut, "the load did not end within 10 minutes"};
    const bool named = _description->dBasePath().has_value();
    return {named ? kNoTree : kNoLibrary, whyNoTree()};
}

void BrowseHost::stopWatching() {
    // There is no manager before loadPlugin or after it failed, and the destructor comes through
    // here in those cases too.
    if (!_manager) return;
    // The manager lives as long as the registry; its watches must not outlive main.
    if (auto* observer = dynamic_cast<OVPathWatcherObserver*>(_manager.get()))
        OVPathWatcher::sharedPathWatcher()->removeAllPaths(observer);
}

}  // namespace ov::app::browse
