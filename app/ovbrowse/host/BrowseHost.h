//===- BrowseHost.h - what every ovbrowse command does as the plug-in's host ---*- C++ -*-===//
//
// Gives the plug-in its preferences (the user's, or a private folder that names one
// library), loads the bundle through the plug-in registry, runs a load to its end on the
// main run loop, and tells why no tree was published.
//
// The private folder lives only until the plug-in has read it (discardPrivatePreferences),
// and SIGINT, SIGTERM, SIGHUP and SIGQUIT wait while it exists: whatever ends the
// process, nothing stays in the temporary folder.
//
// A command that ends after one load gives the plug-in a path watcher that watches
// nothing: no report could reach it before it exits, so no kernel watches or delivery
// thread are made for it. Lasting commands (watch, serve) get the process's real one.
//
// Owns: the private preferences folder and a reference to the manager. Threads: the
// main thread only.
//===----------------------------------------------------------------------------===//
#pragma once

#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/ovbrowse/host/CommandFailure.h"
#include "app/ovbrowse/host/LibraryPreference.h"
#include "host/OVMediaManager.h"
#include "host/OVMediaManagerDescription.h"
#include "platform/system/Expected.h"

namespace ov::app::browse {

inline constexpr std::string_view kPluginIdentifier = "org.ovbrowse.OVMBMelvanoPlugin";
inline constexpr std::chrono::milliseconds kLoadTimeLimit = std::chrono::minutes(10);

/// Whether the command ends after its load (most) or follows the library (watch, serve).
enum class HostLifetime { OneLoad, Lasting };

class BrowseHost {
public:
    /// command names the subcommand in messages ("tree").
    explicit BrowseHost(std::string command, HostLifetime lifetime = HostLifetime::OneLoad);
    ~BrowseHost();
    BrowseHost(const BrowseHost&) = delete;
    BrowseHost& operator=(const BrowseHost&) = delete;

    /// Must run before anything touches the preferences store. With a library, makes the
    /// private folder; without one and with showExample, falls back to the example
    /// library when the user has no shared preferences file at all (and says so on
    /// stderr); preferences that exist but name no usable library get no fallback. A
    /// one-line error when the private folder cannot be made.
    ov::platform::Expected<void> preparePreferences(const std::optional<std::string>& library, bool showExample);

    /// Loads the bundle and finds its manager. The error is the whole message line
    /// ("ovbrowse: cannot load the plug-in from DIR: reason").
    ov::platform::Expected<void> loadPlugin();

    /// preparePreferences, then loadPlugin; false after printing the one-line error.
    /// With keepPreferences false, the private folder is discarded once the plug-in is made.
    [[nodiscard]] bool start(const std::optional<std::string>& library, bool showExample, bool keepPreferences = false);
    /// Why start gave false (its error line without the command's name).
    [[nodiscard]] const CommandFailure& startFailure() const noexcept { return _startFailure; }

    /// Removes the private folder (once the plug-in has read what it needs: its
    /// construction, and syncToTavrosPlistDBasePath when watching) and lets the signals
    /// through again. Nothing without a private folder.
    void discardPrivatePreferences();

    [[nodiscard]] OVMediaManager& manager() const noexcept { return *_manager; }
    /// The shared preferences as the plug-in found them when it was made.
    [[nodiscard]] const LibraryPreference& preference() const noexcept { return _preference; }
    [[nodiscard]] OVMediaManagerDescription& description() const noexcept { return *_description; }

    /// Calls loadData and drives the main loop until the load worker has ended; false
    /// when the time limit passed first.
    [[nodiscard]] bool loadAndWait(std::chrono::milliseconds limit = kLoadTimeLimit);
    /// The manager's beginHosting (the first load, and reloads on a change of the library
    /// from then on), then the wait for that load; false on the time limit.
    [[nodiscard]] bool beginHostingAndWait(std::chrono::milliseconds limit = kLoadTimeLimit);
    /// Drives the main loop until no load runs or is queued; false on the time limit.
    [[nodiscard]] bool waitForLoadToEnd(std::chrono::milliseconds limit = kLoadTimeLimit);
    [[nodiscard]] bool loadHasEnded() const noexcept;

    /// Why no tree was published, as the file reader tells it (the plug-in stays quiet).
    [[nodiscard]] std::string whyNoTree() const;
    /// whyNoTree with its code; loadEnded false: the load ran out of time.
    [[nodiscard]] CommandFailure noTree(bool loadEnded) const;

    /// Removes the plug-in's and the given observer's file watches, so that nothing
    /// reaches them while the process ends.
    void stopWatching();

private:
    std::string _command;
    HostLifetime _lifetime;
    std::string _privateFolder;
    LibraryPreference _preference;
    CommandFailure _startFailure;
    sigset_t _signalsBefore{};
    bool _signalsHeld = false;
    OVMediaManagerPtr _manager;
    OVMediaManagerDescription* _description = nullptr;
};

/// The example library the repository ships: $OV_EXAMPLE_LIBRARY, else
/// bin/../examples/Library.xml beside the program (a build), else the installed copy
/// (bin/../share/ovbrowse/examples/Library.xml), else the source tree's copy; none
/// when none of them exists.
[[nodiscard]] std::optional<std::string> exampleLibraryPath();

}  // namespace ov::app::browse
