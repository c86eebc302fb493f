//===- main.cpp - a minimal host: the library's top groups, again after each change ---*- C++ -*-===//
//
// Usage: ovhost-embed [LIBRARY.xml] [--once]
// Without a library the plug-in reads the user's shared preferences. GLib's main loop is
// the main thread's only loop: the host's run loop is one of its sources, and nothing
// here ever blocks waiting for a load.
//===----------------------------------------------------------------------------===//
#include <glib-unix.h>
#include <glib.h>
#include <ovhost/OVHost.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/glib/OVGLibRunLoopSource.h"

namespace {

struct Host {
    GMainLoop* loop = nullptr;
    OVMediaManagerPtr manager;
    bool once = false;
    int trees = 0;
    int status = 0;
};

// Called on the main thread (an idle callback) after each new tree.
gboolean printTree(gpointer data) {
    auto* host = static_cast<Host*>(data);
    OVMediaGroupPtr root = host->manager->rootMediaGroup();
    if (!root) return G_SOURCE_REMOVE;
    if (host->trees++ > 0) std::printf("changed\n");
    std::printf("%s\n", root->name().value_or("(root)").c_str());
    for (const OVMediaGroupPtr& group : root->childGroups())
        std::printf("  %s  %zu objects\n", group->name().value_or("").c_str(), group->mediaObjects().size());
    std::fflush(stdout);
    if (host->once) g_main_loop_quit(host->loop);
    return G_SOURCE_REMOVE;
}

// The first load may end without a tree (no library, a damaged file): say so and stop.
gboolean checkFirstLoad(gpointer data) {
    auto* host = static_cast<Host*>(data);
    if (host->trees > 0 || host->manager->rootMediaGroup()) return G_SOURCE_REMOVE;
    if (!host->manager->hasLoadEnded()) return G_SOURCE_CONTINUE;
    std::fprintf(stderr, "ovhost-embed: the plug-in published no tree\n");
    host->status = 1;
    g_main_loop_quit(host->loop);
    return G_SOURCE_REMOVE;
}

int fail(const std::string& error) {
    std::fprintf(stderr, "ovhost-embed: %s\n", error.c_str());
    return 1;
}

gboolean quit(gpointer data) {
    g_main_loop_quit(static_cast<Host*>(data)->loop);
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    Host host;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--once") == 0)
            host.once = true;
        else
            library = argv[i];
    }

    std::string privateFolder;
    if (library) {
        auto folder = OVPluginHosting::usePrivateLibrary(library);
        if (!folder) return fail(folder.message());
        privateFolder = *folder;
    }
    OVGLibRunLoopSource runLoop;  // this thread, iterating the default context, is the main thread
    const char* fromEnvironment = std::getenv("OV_PLUGINS_DIR");
    auto loaded =
        OVPluginHosting::loadPlugin(OVMelvanoPluginIdentifier, fromEnvironment ? fromEnvironment : EMBED_PLUGINS_DIR);
    if (!loaded) {
        OVPluginHosting::removePrivateFolder(privateFolder);
        return fail(loaded.message());
    }
    host.manager = std::move(*loaded);
    host.loop = g_main_loop_new(nullptr, FALSE);

    // Announced on the thread that published the tree: hand it to the main loop.
    auto token = host.manager->addObserver([&host](std::string_view key, ov::platform::ChangePhase phase) {
        if (key == OVRootMediaGroupKey && phase == ov::platform::ChangePhase::Did) g_idle_add(printTree, &host);
    });
    host.manager->beginHosting();              // the first load starts
    host.manager->setAutoReloadEnabled(true);  // a change of the library loads it again
    g_timeout_add(100, checkFirstLoad, &host);
    g_unix_signal_add(SIGINT, quit, &host);
    g_unix_signal_add(SIGTERM, quit, &host);
    g_main_loop_run(host.loop);
    host.manager->removeObserver(token);
    g_main_loop_unref(host.loop);
    OVPluginHosting::removePrivateFolder(privateFolder);
    return host.status;
}
