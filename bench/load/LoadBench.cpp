//===- LoadBench.cpp - the whole load, from making the plug-in to the published root ---*- C++ -*-===//
//
// The bundle is loaded once; each iteration makes a new plug-in object through the
// bundle's factory (as the registry does), runs loadData and drives the main loop until
// the root is published. Libraries are written at run time by make-library.
//   load_bench [--tracks=10000,100000,200000] [--make-library=PATH] [--dir=DIR] [benchmark flags]
//   load_bench --floor FILE    the floor: read the file, count '<' with memchr; prints seconds
// Env: MAKE_LIBRARY, BENCH_DIR (keeps the written libraries between runs), OV_PLUGINS_DIR.
//===----------------------------------------------------------------------------===//
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ovbrowse/host/TreeOutput.h"
#include "host/OVConstants.h"
#include "host/OVMediaManagerDescription.h"
#include "host/OVPathWatcher.h"
#include "host/OVPluginManager.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/services/Bundle.h"
#include "platform/services/Preferences.h"
#include "platform/system/Files.h"
#include "platform/system/RunLoop.h"
#include "platform/system/URL.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Library {
    std::size_t tracks;
    std::string path;
    std::size_t bytes;
};

std::shared_ptr<ov::platform::Bundle> gBundle;
OVPrincipalClassFactory gFactory = nullptr;

bool runMakeLibrary(const std::string& tool, std::size_t tracks, const std::string& out) {
    std::string count = std::to_string(tracks);
    std::vector<std::string> args = {"python3", tool, "--tracks", count, "--seed", "7", "--out", out};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Points the shared preferences at the library, as a user's machine would.
bool nameLibrary(const std::string& path) {
    ov::plist::MutableValue list = ov::plist::MutableValue::array();
    list.append(ov::plist::MutableValue::string(ov::platform::URL::fileURLWithPath(path).absoluteString()));
    return ov::platform::PreferencesStore::standard().setValueForKey(OVTavrosPrefsMelvanoKey, std::move(list),
                                                                     OVTavrosPrefsDomainName);
}

OVMediaManagerPtr makePlugin() {
    OVMediaManagerPtr manager;
    gFactory(&manager);
    if (!manager) return nullptr;
    // What the registry gives every manager it makes: icons come from the bundle.
    manager->setPluginIdentifier("org.ovbrowse.OVMBMelvanoPlugin");
    manager->setPluginBundle(gBundle);
    // A manager loads only while the registry has it enabled.
    OVPluginManager::sharedPluginManager().addPlugin(manager);
    return manager;
}

bool loadToEnd(OVMediaManager& manager, bool again) {
    // What a change report does: mark the tree stale, then ask for a load.
    if (again) manager.setNeedsReload(true);
    manager.loadData();
    return ov::platform::MainRunLoop::standard().runUntil(
        [&] { return !manager.isLoading() && !manager._isLoadDataQueued(); }, 10min);
}

void dispose(OVMediaManagerPtr& manager) {
    if (auto* observer = dynamic_cast<OVPathWatcherObserver*>(manager.get()))
        OVPathWatcher::sharedPathWatcher()->removeAllPaths(observer);
    OVPluginManager::sharedPluginManager().removePlugin(manager.get());
    manager.reset();
}

void BM_WholeLoad(benchmark::State& state, const Library& library) {
    if (!nameLibrary(library.path)) {
        state.SkipWithError("cannot write the preferences");
        return;
    }
    for (auto _ : state) {
        OVMediaManagerPtr manager = makePlugin();
        if (!manager || !loadToEnd(*manager, false) || !manager->rootMediaGroup()) {
            state.SkipWithError("no tree was published");
            return;
        }
        benchmark::DoNotOptimize(manager->rootMediaGroup().get());
        state.PauseTiming();  // teardown is not part of the load
        dispose(manager);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * library.bytes));
    state.counters["tracks"] = static_cast<double>(library.tracks);
}

// The file did not change: the driver compares its date and keeps the current root.
void BM_SecondLoad(benchmark::State& state, const Library& library) {
    if (!nameLibrary(library.path)) {
        state.SkipWithError("cannot write the preferences");
        return;
    }
    OVMediaManagerPtr manager = makePlugin();
    if (!manager || !loadToEnd(*manager, false) || !manager->rootMediaGroup()) {
        state.SkipWithError("no tree was published");
        return;
    }
    OVMediaGroupPtr first = manager->rootMediaGroup();
    for (auto _ : state) {
        if (!loadToEnd(*manager, true)) {
            state.SkipWithError("the second load did not end");
            break;
        }
    }
    if (manager->rootMediaGroup() != first) state.SkipWithError("the second load made a new tree");
    dispose(manager);
}

// ovbrowse's writer on the published trees: it must stay far below the load. Timed by
// the clock, as a large tree is formatted on two threads.
void BM_TreeJson(benchmark::State& state, const Library& library) {
    if (!nameLibrary(library.path)) {
        state.SkipWithError("cannot write the preferences");
        return;
    }
    OVMediaManagerPtr manager = makePlugin();
    auto* description = manager->description();
    if (!description || !loadToEnd(*manager, false) || !manager->rootMediaGroup()) {
        state.SkipWithError("no tree was published");
        return;
    }
    ov::app::browse::TreeView view = ov::app::browse::takeTreeView(*manager, *description);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out;
        ov::app::browse::appendTreeJson(out, view);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["json_MB"] = static_cast<double>(bytes) / 1e6;
    view = {};
    dispose(manager);
}

// The floor of any reader: one read into a buffer, then count '<'.
int measureFloor(const char* path) {
    auto t0 = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 1;
    std::string bytes(static_cast<std::size_t>(fs::file_size(path)), '\0');
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::size_t count = 0;
    const char* p = bytes.data();
    const char* end = p + got;
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
        ++count;
        ++p;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.4f %zu\n", seconds, count);
    return count ? 0 : 1;
}

std::vector<std::size_t> parseSizes(const std::string& text) {
    std::vector<std::size_t> sizes;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty()) sizes.push_back(std::strtoull(part.c_str(), nullptr, 10));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--floor") return measureFloor(argv[2]);
    ov::platform::MainRunLoop::standard().markCurrentThreadAsMain();
    std::string sizesText = "10000,100000,200000";
    std::string tool = std::getenv("MAKE_LIBRARY") ? std::getenv("MAKE_LIBRARY") : OV_DEFAULT_MAKE_LIBRARY;
    std::string dir = std::getenv("BENCH_DIR") ? std::getenv("BENCH_DIR") : "";
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--tracks=", 0) == 0) sizesText = a.substr(9);
        else if (a.rfind("--make-library=", 0) == 0) tool = a.substr(15);
        else if (a.rfind("--dir=", 0) == 0) dir = a.substr(6);
        else rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    bool ownDir = dir.empty();
    if (ownDir) {
        std::string pattern = (fs::temp_directory_path() / "load_bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 1;
        dir = pattern;
    }
    fs::create_directories(dir);
    // A private preferences folder: the plug-in finds each library as on a user's machine.
    std::string prefs = dir + "/preferences";
    fs::create_directories(prefs);
    setenv("OV_PREFERENCES_DIR", prefs.c_str(), 1);
    ov::platform::PreferencesStore::standard().setApplicationDomain("org.ovbrowse");

    std::vector<Library> libraries;
    for (std::size_t tracks : parseSizes(sizesText)) {
        std::string path = dir + "/library-" + std::to_string(tracks) + ".xml";
        if (!ov::platform::fileExists(path) && !runMakeLibrary(tool, tracks, path)) {
            std::fprintf(stderr, "load_bench: make-library (%s) failed for %zu tracks\n", tool.c_str(), tracks);
            return 1;
        }
        libraries.push_back({tracks, path, static_cast<std::size_t>(fs::file_size(path))});
    }

    std::string bundlePath = OVPluginManager::defaultPluginsFolder() + "/OVMBMelvanoPlugin.ovplugin";
    gBundle = ov::platform::Bundle::atPath(bundlePath);
    std::string error;
    std::shared_ptr<ov::platform::LoadedLibrary> library;
    if (gBundle) {
        if (auto loaded = gBundle->loadExecutable()) library = *loaded;
        else error = loaded.message();
    }
    std::optional<std::string> factoryName = gBundle ? gBundle->infoString("OVPrincipalClassFactory") : std::nullopt;
    if (library && factoryName)
        gFactory = reinterpret_cast<OVPrincipalClassFactory>(library->symbol(factoryName->c_str()));
    if (!gFactory) {
        std::fprintf(stderr, "load_bench: cannot load the plug-in from %s: %s\n", bundlePath.c_str(),
                     error.empty() ? "no factory" : error.c_str());
        return 1;
    }

    for (const Library& lib : libraries) {
        std::string n = std::to_string(lib.tracks);
        benchmark::RegisterBenchmark(("WholeLoad/" + n).c_str(), BM_WholeLoad, lib)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("SecondLoad/" + n).c_str(), BM_SecondLoad, lib)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("TreeJson/" + n).c_str(), BM_TreeJson, lib)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ownDir) {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    return 0;
}
