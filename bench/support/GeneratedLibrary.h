//===- GeneratedLibrary.h - the make-library file a benchmark reads, and its command line ---*- C++ -*-===//
//
// A benchmark reads the file named by --file=, else a library of --tracks= tracks that
// make-library writes (MAKE_LIBRARY, else the build's own) into BENCH_DIR, else the temp
// folder, where it is kept for the next run.
//
// Owns: nothing. Threads: the benchmark's main thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ovbench {

struct LibraryArguments {
    std::string file;
    std::string tracks = "100000";
};

/// The path of the library to read; a file named stem-TRACKS.xml written when missing.
/// Aborts when make-library fails.
inline std::string generatedLibrary(const LibraryArguments& a, std::string_view stem, const char* defaultTool) {
    if (!a.file.empty()) return a.file;
    const char* dir = std::getenv("BENCH_DIR");
    const std::string folder = dir && *dir ? dir : std::filesystem::temp_directory_path().string();
    const std::string path = folder + "/" + std::string(stem) + "-" + a.tracks + ".xml";
    if (!std::filesystem::exists(path)) {
        const char* tool = std::getenv("MAKE_LIBRARY");
        const std::string command =
            std::string(tool && *tool ? tool : defaultTool) + " --tracks " + a.tracks + " --out '" + path + "'";
        if (std::system(command.c_str()) != 0) std::abort();
    }
    return path;
}

/// Takes --file= and --tracks= into a, and runs the registered benchmarks with the rest.
inline int runBenchmarks(int argc, char** argv, LibraryArguments& a) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.starts_with("--file=")) a.file = std::string(arg.substr(7));
        else if (arg.starts_with("--tracks=")) a.tracks = std::string(arg.substr(9));
        else rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace ovbench
