//===- OVPluginHosting.cpp - one plug-in loaded and its first tree awaited ---*- C++ -*-===//
#include "host/OVPluginHosting.h"

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "host/OVConstants.h"
#include "host/OVPluginManager.h"
#include "platform/services/Preferences.h"
#include "platform/system/RunLoop.h"
#include "platform/system/URL.h"
#include "platform/plist/PlistBuilder.h"

namespace {

namespace fs = std::filesystem;

// Managers that are null or have no identifier are passed over; the first match in the plug-in
// manager's order wins.
OVMediaManagerPtr registeredManager(std::string_view identifier) {
    for (const OVMediaManagerPtr& manager : OVPluginManager::sharedPluginManager().enabledPlugins()) {
        std::shared_ptr<const std::string> id = manager ? manager->pluginIdentifier() : nullptr;
        if (id && *id == identifier) return manager;
    }
    return nullptr;
}

}  // namespace

ov::platform::Expected<OVMediaManagerPtr> OVPluginHosting::loadPlugin(std::string_view identifier,
                                                                      const std::optional<std::string>& folder) {
    // A manager that is already registered is returned without touching the disk, and folder is
    // then ignored.
    if (OVMediaManagerPtr manager = registeredManager(identifier)) return manager;
    const std::string from = folder ? *folder : OVPluginManager::defaultPluginsFolder();
    const auto results = OVPluginManager::sharedPluginManager().loadPluginsInFolder(from);
    // The registry is asked again instead of the results, so a failure of some other plug-in in
    // the folder does not matter once the wanted one is there. Failures are reported only when it
    // is not.
    if (OVMediaManagerPtr manager = registeredManager(identifier)) return manager;
    std::string reason = results.message();
    // When the folder could be gone through, the failures of its plug-ins are joined: "a" and "b"
    // become "a; b". If none failed, the reason stays empty and the missing identifier is named
    // instead.
    if (results)
        for (const ov::platform::Expected<OVMediaManagerPtr>& result : *results)
            if (!result) reason += (reason.empty() ? "" : "; ") + result.message();
    if (reason.empty()) reason = "no plug-in with the identifier " + std::string(identifier);
    return ov::platform::fail(ov::platform::ErrorCode::NotFound, "cannot load the plug-in from " + from + ": " + reason);
}

OVHostedPlugin OVPluginHosting::loadPluginAndWaitForTree(std::string_view identifier,
                                                         std::chrono::milliseconds limit,
                                                         const std::optional<std::string>& folder) {
    OVHostedPlugin hosted;
    auto& loop = ov::platform::MainRunLoop::standard();
    if (!loop.isMainThread()) {
        // Waiting here would leave the load's hand-offs to the main thread unserved.
        hosted.error = "the plug-in must be loaded on the main thread";
        return hosted;
    }
    ov::platform::Expected<OVMediaManagerPtr> loaded = loadPlugin(identifier, folder);
    if (!loaded) {
        hosted.error = loaded.message();
        return hosted;
    }
    hosted.manager = std::move(*loaded);
    OVMediaManager& manager = *hosted.manager;
    // loadPlugin may hand back a manager that was registered earlier, so hosting begins only if
    // the load lock was not yet created; otherwise the call goes straight to the wait.
    if (!manager.didCreateLoadDataLock()) (void)manager.beginHosting();
    // The result of the wait only chooses the error text. The root is read either way, so a tree
    // that is present when the limit passes still counts as success, and manager stays set even
    // when there is no root.
    const bool ended = loop.runUntil([&] { return manager.hasLoadEnded(); }, limit);
    hosted.root = manager.rootMediaGroup();
    if (!hosted.root)
        hosted.error = ended ? "the load published no tree"
                             : "the first load did not end within " + std::to_string(limit.count()) + " ms";
    return hosted;
}

ov::platform::Expected<std::string> OVPluginHosting::usePrivateLibrary(const std::string& path) {
    using ov::platform::ErrorCode;
    using ov::platform::fail;
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    // An empty path is refused whether or not absolute() reports an error, so the system's reason
    // is added only when there is one.
    if (ec || path.empty())
        return fail(ErrorCode::NotFound,
                    "cannot make '" + path + "' an absolute path" + (ec ? ": " + ec.message() : std::string()));
    fs::path pattern = fs::temp_directory_path(ec) / "ovhost-XXXXXX";
    // Without a usable temporary folder from the system, the whole pattern is replaced, as the
    // first one was built from a failed lookup.
    if (ec) pattern = "/tmp/ovhost-XXXXXX";
    std::string folder = pattern.string();
    // mkdtemp writes the chosen name over the six X's in place, so it needs a writable string;
    // from here on folder holds the real name.
    if (!::mkdtemp(folder.data()))
        return fail(ErrorCode::Io, "cannot make a private preferences folder in " + pattern.parent_path().string() +
                                       ": " + std::generic_category().message(errno));
    auto& store = ov::platform::PreferencesStore::standard();
    // The folder must be switched before the value is set, or the list would be written to the
    // preferences in use until then.
    store.setFolder(folder);
    ov::plist::MutableValue list = ov::plist::MutableValue::array();
    // Normalizing works on the text alone: "/a/b/../x.xml" becomes "/a/x.xml" without following
    // symbolic links. The entry is a file URL because readers of this list accept no plain path.
    list.append(ov::plist::MutableValue::string(
        ov::platform::URL::fileURLWithPath(absolute.lexically_normal().string()).absoluteString()));
    if (!store.setValueForKey(OVTavrosPrefsMelvanoKey, std::move(list), OVTavrosPrefsDomainName)) {
        removePrivateFolder(folder);
        return fail(ErrorCode::Io, "cannot write the private preferences in " + folder);
    }
    return folder;
}

void OVPluginHosting::removePrivateFolder(const std::string& folder) {
    std::error_code ec;
    // Removal is best effort: the error code keeps remove_all from throwing, and its result is
    // dropped, so a folder that could not be removed goes unreported.
    if (!folder.empty()) fs::remove_all(folder, ec);
}
