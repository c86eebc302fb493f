//===- OVPluginManager.cpp - the plug-in registry ---*- C++ -*-===//
#include "host/OVPluginManager.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/OVInstallLayout.h"

namespace {

// Keeps the process-wide list of media managers and fills it from bundles on disk. A folder load
// collects and sorts the bundle paths, then passes each to loadPlugin, which checks the property
// list, loads the library, calls the factory and registers the result through addPlugin. One
// non-recursive mutex guards both the entries and the kept bundles, so a method must not call
// another locking method while holding it. Factories run with the lock free, so they may call back
// into the registry.
constexpr std::string_view kBundleSuffix = ".ovplugin";

}  // namespace

OVPluginManager& OVPluginManager::sharedPluginManager() {
    static OVPluginManager instance;
    return instance;
}

std::vector<OVMediaManagerPtr> OVPluginManager::enabledPlugins() const {
    // The result is a snapshot: callers use it without the lock, and a later setEnabled or
    // removePlugin does not alter it.
    std::lock_guard guard(_lock);
    std::vector<OVMediaManagerPtr> managers;
    for (const Entry& entry : _entries) {
        if (entry.enabled) managers.push_back(entry.manager);
    }
    return managers;
}

bool OVPluginManager::isEnabled(const OVMediaManager* manager) const {
    std::lock_guard guard(_lock);
    for (const Entry& entry : _entries) {
        if (entry.manager.get() == manager) return entry.enabled;
    }
    // The pointer is compared, not dereferenced, and a manager that is not registered reads as
    // disabled.
    return false;
}

void OVPluginManager::setEnabled(const OVMediaManager* manager, bool enabled) {
    std::lock_guard guard(_lock);
    for (Entry& entry : _entries) {
        if (entry.manager.get() == manager) entry.enabled = enabled;
    }
}

void OVPluginManager::addPlugin(OVMediaManagerPtr manager) {
    if (!manager) return;
    std::lock_guard guard(_lock);
    for (const Entry& entry : _entries) {
        // Adding a manager again keeps its first entry, so one that was disabled stays disabled.
        if (entry.manager == manager) return;
    }
    _entries.push_back(Entry{std::move(manager), true});
}

void OVPluginManager::removePlugin(const OVMediaManager* manager) {
    OVMediaManagerPtr removed;  // released after the lock: its teardown may call back
    std::lock_guard guard(_lock);
    auto it =
        std::find_if(_entries.begin(), _entries.end(), [&](const Entry& e) { return e.manager.get() == manager; });
    if (it == _entries.end()) return;
    removed = std::move(it->manager);
    _entries.erase(it);
}

ov::platform::Expected<OVMediaManagerPtr> OVPluginManager::loadPlugin(const std::string& bundlePath) {
    using ov::platform::ErrorCode;
    using ov::platform::fail;
    std::shared_ptr<ov::platform::Bundle> bundle = ov::platform::Bundle::atPath(bundlePath);
    if (!bundle) return fail(ErrorCode::NotFound, "not a folder");
    if (bundle->infoDictionary().isNone()) return fail(ErrorCode::NotFound, "no Info.plist");
    // Both keys are checked before loadExecutable, because loading a library can already run its
    // static initialisers.
    const std::optional<std::string> factoryName = bundle->infoString("OVPrincipalClassFactory");
    if (!factoryName || factoryName->empty())
        return fail(ErrorCode::Failed, "no OVPrincipalClassFactory in Info.plist");
    const std::optional<std::string> identifier = bundle->infoString("OVPluginIdentifier");
    if (!identifier || identifier->empty()) return fail(ErrorCode::Failed, "no OVPluginIdentifier in Info.plist");
    ov::platform::Expected<std::shared_ptr<ov::platform::LoadedLibrary>> loaded = bundle->loadExecutable();
    if (!loaded) {
        const std::string executable = bundle->infoString("OVExecutable").value_or("its executable");
        const std::string loadError = loaded.message();
        return fail(ErrorCode::Failed,
                    "cannot load " + executable + (loadError.empty() ? std::string() : ": " + loadError));
    }
    const std::shared_ptr<ov::platform::LoadedLibrary> library = *loaded;
    auto factory = reinterpret_cast<OVPrincipalClassFactory>(library->symbol(factoryName->c_str()));
    if (!factory) return fail(ErrorCode::Failed, "no factory " + *factoryName);
    // Declared after library, so on an early return it is destroyed first, while this function
    // still holds the library.
    std::shared_ptr<OVMediaManager> manager;
    try {
        factory(&manager);
    } catch (...) {
        // A plug-in's failure to start must not take its host down.
        manager.reset();
    }
    if (!manager) return fail(ErrorCode::Failed, "factory " + *factoryName + " made no object");
    // Set before registration, so enabledPlugins cannot hand another thread this manager without
    // its identifier and bundle.
    manager->setPluginIdentifier(*identifier);
    manager->setPluginBundle(bundle);
    {
        std::lock_guard guard(_lock);
        // The library stays loaded for the process's life: the manager's code lives in it.
        _bundles.push_back(bundle);
    }
    // The block above must have ended: addPlugin locks the same mutex, and locking it twice on one
    // thread is undefined behaviour.
    addPlugin(manager);
    return manager;
}

ov::platform::Expected<std::vector<ov::platform::Expected<OVMediaManagerPtr>>> OVPluginManager::loadPluginsInFolder(
    const std::string& folder) {
    namespace fs = std::filesystem;
    using ov::platform::ErrorCode;
    std::vector<std::string> paths;
    std::error_code ec;
    // The error_code overloads report a failed walk through ec, which is checked below before any
    // bundle is loaded.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The strict comparison skips an item named just ".ovplugin", which has no name before the
        // suffix.
        if (name.size() > kBundleSuffix.size() && name.ends_with(kBundleSuffix)) paths.push_back(it->path().string());
    }
    if (ec)
        return ov::platform::fail(ec == std::errc::no_such_file_or_directory ? ErrorCode::NotFound : ErrorCode::Io,
                                  folder + ": " + ec.message());
    // Directory order is unspecified, so sorting makes registration order repeatable. It compares
    // bytes: B.ovplugin comes before a.ovplugin.
    std::sort(paths.begin(), paths.end());
    std::vector<ov::platform::Expected<OVMediaManagerPtr>> results;
    for (const std::string& path : paths) {
        ov::platform::Expected<OVMediaManagerPtr> manager = loadPlugin(path);
        // A failed bundle keeps its error code, gains its path and does not stop the rest.
        if (!manager) manager = ov::platform::fail(manager.error().code, path + ": " + manager.message());
        results.push_back(std::move(manager));
    }
    return results;
}

std::string OVPluginManager::defaultPluginsFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* folder = std::getenv("OV_PLUGINS_DIR"); folder && *folder) return folder;
    return OVInstalledFolder("PlugIns");
}
