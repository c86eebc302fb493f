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

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/OVMelvanoPlugin.h"
#include "host/OVMediaGroupSearch.h"
#include "platform/plist/PlistReader.h"

namespace {

struct Library {
    std::shared_ptr<OVMelvanoPlugin> plugin;
    std::vector<OVMediaGroupPtr> groups;
    OVSearchOptions options;
};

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
