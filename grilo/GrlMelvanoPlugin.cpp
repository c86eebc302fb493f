//===- GrlMelvanoPlugin.cpp - the Grilo module: hosts the library plug-in, registers the source ---*- C++ -*-===//
//
// Configuration (GrlConfig of the plug-in "grl-melvano"): "library-path" names a library
// file to show instead of the one the user's shared preferences name, through a private
// preferences folder, as ovbrowse --library does.
//===----------------------------------------------------------------------------===//
#include <grilo.h>

#include <memory>
#include <optional>
#include <string>

#include "grilo/GrlMelvanoSource.h"
#include "host/OVPluginHosting.h"
#include "platform/services/Preferences.h"

namespace {

// The core version the module is written for.
constexpr int kGriloMajor = 0;
constexpr int kGriloMinor = 3;
constexpr const char* kLibraryPathKey = "library-path";

std::optional<std::string> configuredLibrary(GList* configs) {
    for (GList* item = configs; item; item = item->next) {
        gchar* path = grl_config_get_string(GRL_CONFIG(item->data), kLibraryPathKey);
        if (!path) continue;
        std::string library = path;
        g_free(path);
        if (!library.empty()) return library;
    }
    return std::nullopt;
}

gboolean grl_melvano_plugin_init(GrlRegistry* registry, GrlPlugin* plugin, GList* configs) {
    // The settings the plug-in reads beside the library's (its file mappings) are ovbrowse's.
    ov::platform::PreferencesStore::standard().setApplicationDomain("org.ovbrowse");
    std::string privateFolder;
    if (std::optional<std::string> library = configuredLibrary(configs)) {
        ov::platform::Expected<std::string> folder = OVPluginHosting::usePrivateLibrary(*library);
        if (!folder) {
            g_warning("%s: %s", grlmelvano::kSourceName, folder.message().c_str());
            return FALSE;
        }
        privateFolder = *folder;
    }
    // Before the plug-in loads: its load hands work to this thread, which Grilo's
    // application iterates.
    auto runLoop = std::make_unique<OVGLibRunLoopSource>(nullptr);
    ov::platform::Expected<OVMediaManagerPtr> loaded =
        OVPluginHosting::loadPlugin(OVMelvanoPluginIdentifier, std::nullopt);
    if (!loaded) {
        g_warning("%s: %s", grlmelvano::kSourceName, loaded.message().c_str());
        OVPluginHosting::removePrivateFolder(privateFolder);
        return FALSE;
    }
    OVMediaManagerPtr manager = std::move(*loaded);
    // The first load starts here, in the background; operations wait for it, and the
    // source follows the library's changes once it has ended.
    manager->beginHosting();
    GrlMelvanoSource* source = grlmelvano::newSource(manager, std::move(privateFolder), std::move(runLoop));
    GError* failure = nullptr;
    if (!grl_registry_register_source(registry, plugin, GRL_SOURCE(source), &failure)) {
        g_warning("%s: %s", grlmelvano::kSourceName, failure ? failure->message : "cannot register the source");
        g_clear_error(&failure);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The descriptor Grilo's registry reads from the module (GRL_PLUGIN_DEFINE spelt out, so
// that every field is named); its texts are never written.
#define OV_GRILO_TEXT(text) const_cast<gchar*>(text)
extern "C" {
G_MODULE_EXPORT GrlPluginDescriptor GRL_PLUGIN_DESCRIPTOR = {
    .major_version = kGriloMajor,
    .minor_version = kGriloMinor,
    .id = OV_GRILO_TEXT("grl-melvano"),
    .name = OV_GRILO_TEXT("Melvano Library"),
    .description = OV_GRILO_TEXT("Browse and search the Melvano player's library: playlists, movies and tracks"),
    .author = OV_GRILO_TEXT("ovbrowse"),
    .version = OV_GRILO_TEXT(OV_GRILO_PLUGIN_VERSION),
    .license = OV_GRILO_TEXT("LGPL-2.1-or-later"),
    .site = OV_GRILO_TEXT("https://example.invalid/ovbrowse"),
    .init = grl_melvano_plugin_init,
    .deinit = nullptr,
    .register_keys = nullptr,
    ._grl_reserved = {},
};
}
