//===- OVPluginManager.h - the plug-in registry ---*- C++ -*-===//
//
// Finds plug-in bundles (NAME.ovplugin/) in a plug-ins folder, loads each with the
// platform's dynamic loader and makes its principal object through the factory named
// in its Info.plist: "OVPrincipalClassFactory" names an extern "C" function of type
// OVPrincipalClassFactory; "OVPluginIdentifier" is the manager's identifier.
//
// Owns: the managers it made or was given, and their loaded libraries, for the life of
// the process. Threads: any; a short lock guards the lists.
//===----------------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/OVHostExport.h"
#include "host/OVMediaManager.h"
#include "platform/services/Bundle.h"
#include "platform/system/Expected.h"

extern "C" {
/// Stores a new principal object in *out (or leaves it empty when none could be made).
typedef void (*OVPrincipalClassFactory)(std::shared_ptr<OVMediaManager>* out);
}

class OV_HOST_EXPORT OVPluginManager {
public:
    [[nodiscard]] static OVPluginManager& sharedPluginManager();

    /// The managers that may load, in registration order.
    [[nodiscard]] std::vector<OVMediaManagerPtr> enabledPlugins() const;
    [[nodiscard]] bool isEnabled(const OVMediaManager* manager) const;
    void setEnabled(const OVMediaManager* manager, bool enabled);

    /// Registers a manager made by the host itself (enabled).
    void addPlugin(OVMediaManagerPtr manager);
    void removePlugin(const OVMediaManager* manager);

    /// Loads one bundle and registers its principal object; why not when the bundle, its
    /// shared object or its factory cannot be used.
    ov::platform::Expected<OVMediaManagerPtr> loadPlugin(const std::string& bundlePath);
    /// Loads every NAME.ovplugin in folder, in name order: one result for each, its
    /// manager or why not ("PATH: reason"). Fails when the folder cannot be read.
    ov::platform::Expected<std::vector<ov::platform::Expected<OVMediaManagerPtr>>> loadPluginsInFolder(
        const std::string& folder);

    /// $OV_PLUGINS_DIR when set, else the "PlugIns" folder installed with libovhost
    /// (OVInstalledFolder).
    [[nodiscard]] static std::string defaultPluginsFolder();

private:
    struct Entry {
        OVMediaManagerPtr manager;
        bool enabled = true;
    };
    mutable std::mutex _lock;
    std::vector<Entry> _entries;
    std::vector<std::shared_ptr<ov::platform::Bundle>> _bundles;
};
