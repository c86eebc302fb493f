//===- LibraryFixtures.h - the plug-in object for the library model's tests ---*- C++ -*-===//
//
// Owns: a share of the plug-in. Threads: the test thread; runLoad hands performLoadData
// to a helper thread while the test thread drives the loop.
//===----------------------------------------------------------------------------===//
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "core/OVMelvanoPlugin.h"
#include "platform/services/Bundle.h"
#include "platform/system/RunLoop.h"
#include "tests/library/LibraryBuilders.h"

namespace fx {

/// A plug-in object as the host makes one, with the built bundle so that icons resolve.
inline std::shared_ptr<OVMelvanoPlugin> makePlugin() {
    auto plugin = OVMelvanoPlugin::create();
    if (plugin) plugin->setPluginBundle(ov::platform::Bundle::atPath(OV_TEST_BUNDLE_DIR));
    return plugin;
}

/// performLoadData on a helper thread, the test thread driving the main loop meanwhile
/// (the driver hands the movie tree to the main thread and waits).
inline OVMediaGroupPtr runLoad(OVMelvanoPlugin& plugin) {
    std::atomic<bool> done{false};
    OVMediaGroupPtr result;
    std::thread worker([&] {
        result = plugin.performLoadData();
        done = true;
        ov::platform::MainRunLoop::standard().wakeUp();
    });
    ov::platform::MainRunLoop::standard().runUntil([&] { return done.load(); }, std::chrono::seconds(30));
    worker.join();
    return result;
}

}  // namespace fx
