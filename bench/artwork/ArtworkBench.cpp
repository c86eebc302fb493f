//===- ArtworkBench.cpp - the artwork library and the thumbnail cache, timed ---*- C++ -*-===//
//
//   artwork_bench --library=FILE --ids=FILE --video=FILE [benchmark flags]
//
// FILE is a library whose tracks name real songs; --ids lists persistent IDs of its tracks,
// one a line; --video is a video whose thumbnail the cache is asked for. The library is
// bound as the plug-in binds it. Run by bench/artwork/run.sh, which makes the inputs.
//===----------------------------------------------------------------------------===//
#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "access/MelvanoAccessContract.h"
#include "host/OVConstants.h"
#include "platform/desktop/Thumbnails.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/services/Bundle.h"
#include "platform/services/Preferences.h"
#include "platform/system/URL.h"

namespace {

// Times artwork requests made through a framework loaded at run time, thumbnail requests for one
// video, and a bare scan of the library file as a floor to compare them with. main takes its own
// flags into gInputs, names the library in a private preferences store, binds three functions into
// gLibrary and only then runs the benchmarks, which rely on all of that. FirstRequest and
// LaterRequest both go through copyArtwork and differ in whether the indexing falls inside the
// timed loop. main refuses an empty ids list, which is what makes front() and the modulo by its
// size valid.
struct Inputs {
    std::string library;
    std::string video;
    std::vector<std::uint64_t> ids;
};

// The three function pointers are symbols of loaded, so it is held beside them for as long as they
// may be called.
struct Library {
    std::shared_ptr<ov::platform::LoadedLibrary> loaded;
    MVAccessContextCreateFunction create = nullptr;
    MVAccessContextReleaseFunction release = nullptr;
    MVAccessCopyArtworkFunction copy = nullptr;
};

// Set once by main before the benchmarks run; read-only after.
Inputs gInputs;
Library gLibrary;

// Linux gives VmRSS in kB, so "VmRSS: 204800 kB" returns 200. atof skips the blanks before the
// number and stops at the unit. If the file or the line is missing, the result is 0.
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// Returns the picture's size in bytes, or 0 when the call fails or hands back no block, so callers
// can count hits by testing for nonzero. The block is this function's to free, and its size has to
// be read before that.
std::size_t copyArtwork(void* context, std::uint64_t id) {
    void* block = nullptr;
    std::int32_t info = 0;
    if (gLibrary.copy(context, id, 0, &block, &info) != 0 || !block) return 0;
    const std::size_t size = MVAccessArtworkBytes(block).size();
    std::free(block);
    return size;
}

// The floor: the library file read in 1 MiB pieces, counting '<'.
void Floor(benchmark::State& state) {
    // Allocated once outside the loop, so the timing covers opening, reading and counting only.
    std::vector<char> buffer(std::size_t{1} << 20);
    for (auto _ : state) {
        const int fd = ::open(gInputs.library.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t count = 0, bytes = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
            bytes += static_cast<std::size_t>(n);
            // ++p steps past each match; without it memchr would find the same '<' again. Once p
            // reaches end the length is 0 and memchr returns null, which ends the scan of this
            // piece.
            for (const char *p = buffer.data(), *end = p + n;
                 (p = static_cast<const char*>(std::memchr(p, '<', end - p))); ++p)
                ++count;
        }
        ::close(fd);
        benchmark::DoNotOptimize(count);
        // SetBytesProcessed expects the total over all iterations. bytes covers one pass, which is
        // the same thing only because Floor is registered with Iterations(1).
        state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    }
}

// A new context's first request: the index of the whole library, then one picture.
void FirstRequest(benchmark::State& state) {
    double growth = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        void* context = nullptr;
        gLibrary.create(nullptr, &context);
        benchmark::DoNotOptimize(copyArtwork(context, gInputs.ids.front()));
        // Measured before the release, while the context still holds its index.
        growth = residentMegabytes() - before;
        gLibrary.release(context);
    }
    state.counters["rss_growth_MB"] = growth;
}

void LaterRequest(benchmark::State& state) {
    void* context = nullptr;
    gLibrary.create(nullptr, &context);
    (void)copyArtwork(context, gInputs.ids.front());  // indexed outside the loop
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        // The modulo wraps the running index: three ids are asked for in the order 0, 1, 2, 0, 1
        // and so on.
        const std::size_t size = copyArtwork(context, gInputs.ids[i++ % gInputs.ids.size()]);
        found += size != 0;
        benchmark::DoNotOptimize(size);
    }
    // kAvgIterations divides by the iteration count, so this is the share of requests that
    // returned a picture: 750 found in 1000 shows 0.75. A low share means the time is mostly that
    // of misses.
    state.counters["found"] = benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
    gLibrary.release(context);
}

void CachedThumbnail(benchmark::State& state) {
    // Asked for once before the loop, so that making the thumbnail stays out of the timing and a
    // video that gives none is reported as an error. The size must match the one in the loop, or
    // the loop would start with a different request.
    if (!ov::platform::thumbnailForFile(gInputs.video, 512)) {
        state.SkipWithError("no thumbnail could be made for the video");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(ov::platform::thumbnailForFile(gInputs.video, 512));
}

BENCHMARK(Floor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each repetition is one iteration, as a second request on the same context would no longer
// include the indexing. When repetitions are asked for, "max" adds the slowest of them to the
// usual statistics.
BENCHMARK(FirstRequest)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
BENCHMARK(LaterRequest)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(CachedThumbnail)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Takes the first --name=value out of argv and returns its value, or an empty string if there is
// none, so that benchmark::Initialize is left with its own flags. Testing for '=' right after the
// name keeps a longer flag with the same beginning from matching.
std::string flag(int& argc, char** argv, std::string_view name) {
    std::string value;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a.starts_with(name) && a.size() > name.size() && a[name.size()] == '=') {
            value = std::string(a.substr(name.size() + 1));
            // Shifts the later arguments down by one: taking index 1 from {p, a, b} leaves {p, b}.
            // argc is a reference, so main sees the smaller count.
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    gInputs.library = flag(argc, argv, "--library");
    gInputs.video = flag(argc, argv, "--video");
    // A file that cannot be opened yields no lines, and the empty list is caught below. Each ID is
    // parsed as hexadecimal, so "00FF" becomes 255.
    std::ifstream ids(flag(argc, argv, "--ids"));
    for (std::string line; std::getline(ids, line);)
        if (!line.empty()) gInputs.ids.push_back(std::strtoull(line.c_str(), nullptr, 16));
    if (gInputs.library.empty() || gInputs.ids.empty()) {
        std::fprintf(stderr, "artwork_bench: needs --library=FILE --ids=FILE [--video=FILE]\n");
        return 2;
    }
    // Private preferences whose shared domain names the library, as a host gives them.
    char folder[] = "/tmp/artwork-bench-XXXXXX";
    // mkdtemp writes the chosen name over the X's, which is why folder is a writable array and not
    // a pointer to a literal.
    if (!::mkdtemp(folder)) return 2;
    auto& store = ov::platform::PreferencesStore::standard();
    // Has to come before setValueForKey, so that the value is written to the private folder.
    store.setFolder(folder);
    ov::plist::MutableValue list = ov::plist::MutableValue::array();
    list.append(ov::plist::MutableValue::string(ov::platform::URL::fileURLWithPath(gInputs.library).absoluteString()));
    if (!store.setValueForKey(OVTavrosPrefsMelvanoKey, list, OVTavrosPrefsDomainName)) return 2;

    auto opened = ov::platform::LoadedLibrary::openFrameworkBundle(OV_BENCH_ACCESS_FRAMEWORK);
    if (!opened) return 2;
    gLibrary.loaded = *opened;
    gLibrary.create = reinterpret_cast<MVAccessContextCreateFunction>(gLibrary.loaded->symbol("MVAccessContextCreate"));
    gLibrary.release =
        reinterpret_cast<MVAccessContextReleaseFunction>(gLibrary.loaded->symbol("MVAccessContextRelease"));
    gLibrary.copy = reinterpret_cast<MVAccessCopyArtworkFunction>(gLibrary.loaded->symbol("MVAccessCopyArtwork"));

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // With an error_code, a folder that cannot be removed raises no exception and leaves the exit
    // status at 0.
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
