//===- SearchBench.cpp - the host's search of a generated library's root ---*- C++ -*-===//
//
// Reads a library written by make-library, builds its groups with the playlist walk and
// searches the master playlist (the root of a version 7 and later library) with the
// plug-in's music search options:
//   FirstQuery  the first search of the root: its folded words are made, then searched;
//   LaterQuery  a search once the words are kept (several queries in turn).
//   search_bench [--file=LIBRARY.xml] [--tracks=N] [benchmark flags]
// Env: MAKE_LIBRARY, BENCH_DIR (keeps the written library between runs).
//===----------------------------------------------------------------------------===//
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/GeneratedLibrary.h"
#include "core/OVMelvanoPlugin.h"
#include "host/OVMediaGroupSearch.h"
#include "platform/plist/PlistReader.h"

namespace {

struct Library {
    std::shared_ptr<OVMelvanoPlugin> plugin;
    std::vector<OVMediaGroupPtr> groups;
    OVSearchOptions options;
};

ovbench::LibraryArguments g_arguments;

Library& library() {
    static Library lib = [] {
        Library l;
        const std::string path = ovbench::generatedLibrary(g_arguments, "search-bench", OV_DEFAULT_MAKE_LIBRARY);
        ov::plist::ReadResult read = ov::plist::readFile(path);
        if (!read) std::abort();
        l.plugin = OVMelvanoPlugin::create();
        l.groups = l.plugin->playlistsInDictionary(read.root());
        ov::plist::ReadResult resource = ov::plist::readFile(OV_SEARCH_OPTIONS);
        l.options = *OVSearchOptions::fromEntry(resource.root().get("MusicLibrarySearch"));
        return l;
    }();
    return lib;
}

const char* const kQueries[] = {"wolves", "tender trains", "par", "southern king", "live", "zzz", "hold the", "w"};

void FirstQuery(benchmark::State& state) {
    const OVMediaGroup& root = *library().groups.at(0);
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
    const OVMediaGroup& root = *library().groups.at(0);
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
