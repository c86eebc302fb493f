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
#include <string>
#include <vector>

#include "bench/support/GeneratedLibrary.h"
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

ovbench::LibraryArguments g_arguments;

Library& library() {
    static Library lib = [] {
        Library l;
        const std::string path = ovbench::generatedLibrary(g_arguments, "search-bench", OV_DEFAULT_MAKE_LIBRARY);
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

int main(int argc, char** argv) { return ovbench::runBenchmarks(argc, argv, g_arguments); }
