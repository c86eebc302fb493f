//===- OVPluginHosting.h - the simple path for a host: one plug-in, its first tree ---*- C++ -*-===//
//
// What a host does before it shows a library, in two calls:
//   1. usePrivateLibrary(path) when it names the library itself (otherwise the plug-in
//      reads the user's shared preferences), before anything reads the preferences;
//   2. loadPluginAndWaitForTree(identifier, limit) on the main thread: loads the
//      plug-ins folder (or finds the manager registered before), begins hosting, starts
//      the first load and drives the main run loop until the load ends or the time
//      limit passes. The loop is driven here, so the call works from inside a GLib (or
//      any other) main loop's callback; it must never be called from a worker.
// A host that would rather not block at all calls beginHosting() and loadData() itself
// and watches the manager's OVRootMediaGroupKey while its own loop runs (see README).
//
// Owns: the results pass to the caller; the manager stays registered for the life of
// the process. Threads: loadPluginAndWaitForTree on the main thread only;
// usePrivateLibrary before any other thread reads the preferences.
//===----------------------------------------------------------------------------===//
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "host/OVHostExport.h"
#include "host/OVMediaManager.h"
#include "platform/system/Expected.h"

/// The identifier of the music player's library plug-in (its bundle's OVPluginIdentifier).
inline constexpr std::string_view OVMelvanoPluginIdentifier = "org.ovbrowse.OVMBMelvanoPlugin";

struct OV_HOST_EXPORT OVHostedPlugin {
    /// The manager; none when the plug-in could not be loaded.
    OVMediaManagerPtr manager;
    /// The first published tree; none when the load published none within the limit.
    OVMediaGroupPtr root;
    /// Why manager or root is none ("cannot load the plug-in from DIR: reason", "the
    /// first load did not end within 5000 ms", "the load published no tree").
    std::string error;
};

class OV_HOST_EXPORT OVPluginHosting {
public:
    /// The registered manager with the identifier, else the one made by loading the
    /// plug-ins in folder (none: the default plug-ins folder,
    /// OVPluginManager::defaultPluginsFolder); why not when there is none.
    static ov::platform::Expected<OVMediaManagerPtr> loadPlugin(std::string_view identifier,
                                                                const std::optional<std::string>& folder);
    /// loadPlugin, then beginHosting (the first load) and the wait for its tree. Automatic
    /// reloading stays as the host sets it (setAutoReloadEnabled, once this returns).
    [[nodiscard]] static OVHostedPlugin loadPluginAndWaitForTree(
        std::string_view identifier, std::chrono::milliseconds limit,
        const std::optional<std::string>& folder = std::nullopt);

    /// Points the process's preferences at a new private folder whose shared preferences
    /// name only the library file at path, as ovbrowse --library does; the folder's path,
    /// or why not. The caller removes the folder (removePrivateFolder) once the plug-in has
    /// read it: after loadPluginAndWaitForTree.
    static ov::platform::Expected<std::string> usePrivateLibrary(const std::string& path);
    /// Removes a folder usePrivateLibrary made, with what it holds.
    static void removePrivateFolder(const std::string& folder);
};
