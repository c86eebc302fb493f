//===- SearchBench.cpp - the host's search of a generated library's root ---*- C++ -*-===//
//
// Loads a library written by make-library through the plug-in, as a host does, and
// searches the published root (the master playlist of a version 7 and later library) with
// the search options the plug-in gives for it:
//   FirstQuery  the first search of the root: its folded words are made, then searched;
//   LaterQuery  a search once the words are kept (several queries in turn).
//   search_bench [--file=LIBRARY.xml] [--tracks=N] [benchmark flags]
// Env: MAKE_LIBRARY, BENCH_DIR (keeps the written library between runs), OV_PLUGINS_DIR.
//===----------------------------------------------------------------------------===//
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/OVMediaGroupSearch.h"
#include "host/OVMediaManagerExchange.h"
#include "host/OVPluginHosting.h"

namespace {

struct Library {
    OVMediaManagerPtr manager;
    OVMediaGroupPtr root;
    OVSearchOptions options;
};

constexpr std::chrono::minutes kLoadLimit{10};

std::string g_file;
std::string g_tracks = "100000";

Library& library() {
    static Library lib = [] {
        Library l;
        std::string path = g_file;
        if (path.empty()) {
            const char* dir = std::getenv("BENCH_DIR");
            const std::string folder = dir && *dir ? dir : std::filesystem::temp_directory_path().string();
            path = folder + "/search-bench-" + g_tracks + ".xml";
            if (!std::filesystem::exists(path)) {
                const char* tool = std::getenv("MAKE_LIBRARY");
                const std::string command = std::string(tool && *tool ? tool : OV_DEFAULT_MAKE_LIBRARY) + " --tracks " +
                                            g_tracks + " --out '" + path + "'";
                if (std::system(command.c_str()) != 0) std::abort();
            }
        }
        const ov::platform::Expected<std::string> folder = OVPluginHosting::usePrivateLibrary(path);
        if (!folder) std::abort();
        OVHostedPlugin hosted = OVPluginHosting::loadPluginAndWaitForTree(OVMelvanoPluginIdentifier, kLoadLimit);
        OVPluginHosting::removePrivateFolder(*folder);
        if (!hosted.root || !hosted.manager->exchange()) std::abort();
        l.manager = std::move(hosted.manager);
        l.root = std::move(hosted.root);
        std::optional<OVSearchOptions> options =
            OVSearchOptions::fromSearchOptions(l.manager->exchange()->searchOptions(l.root.get()));
        if (!options) std::abort();
        l.options = std::move(*options);
        return l;
    }();
    return lib;
}

const char* const kQueries[] = {"wolves", "tender trains", "par", "southern king", "live", "zzz", "hold the", "w"};

void FirstQuery(benchmark::State& state) {
    const OVMediaGroup& root = *library().root;
    std::size_t found = 0;
    for (auto _ : state) {
        root.setSearchKeys(nullptr);
        auto results = OVMediaGroupSearch::search(root, library().options, "wolves");
        found = results.size();
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["objects"] = static_cast<double>(root.mediaObjects().size());
    state.counters["results"] = static_cast<double>(found);
}

void LaterQuery(benchmark::State& state) {
    const OVMediaGroup& root = *library().root;
    (void)OVMediaGroupSearch::search(root, library().options, "");
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        auto results = OVMediaGroupSearch::search(root, library().options, kQueries[i++ % std::size(kQueries)]);
        found += results.size();
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["results/query"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(FirstQuery)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true)->Iterations(1);
BENCHMARK(LaterQuery)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true)->Iterations(16);

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.starts_with("--file=")) g_file = std::string(a.substr(7));
        else if (a.starts_with("--tracks=")) g_tracks = std::string(a.substr(9));
        else rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
