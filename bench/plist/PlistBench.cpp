//===- PlistBench.cpp - reading (ours, the floor, libplist), walking ---*- C++ -*-===//
//
// Two ways to run it:
//   plist_bench --file=LIB.xml [benchmark flags]     Google Benchmark timings, in process
//                                                     (the reads, and walks of one document)
//   plist_bench --measure=ours|floor|stream|libplist FILE
//                                                     one read in this fresh process; prints
//                                                     "seconds peak_rss_bytes" (for run.sh)
//===----------------------------------------------------------------------------===//
#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistValue.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifdef OV_HAVE_LIBPLIST
#include <plist/plist.h>
#endif

namespace {

// Compares the project's property list reader with two bare scans of the same file and, where
// OV_HAVE_LIBPLIST is defined, with libplist; it also times walks over a document already read.
// main takes one of two paths: --measure does a single read and prints its time and peak memory,
// while --file sets gFile and registers the benchmarks, which take their path from it. The read
// functions share one shape, a path in and a number out with 0 for failure, so measure and the
// benchmark wrappers can treat them alike.
std::string gFile;

// The floor: one read into a buffer, then count '<' with memchr.
std::size_t floorRead(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    struct stat st {};
    fstat(fd, &st);
    auto n = static_cast<std::size_t>(st.st_size);
    // new char[] leaves the bytes uninitialised, so no time goes into clearing a buffer that read
    // is about to fill.
    std::unique_ptr<char[]> buf(new char[n + 1]);
    std::size_t got = 0;
    // read may return fewer bytes than asked for, so it is repeated until the file is in, ends
    // early or fails. The scan below stops at got and not at n, because the bytes after got were
    // never written.
    while (got < n) {
        ssize_t r = ::read(fd, buf.get() + got, n - got);
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    std::size_t count = 0;
    const char* p = buf.get();
    const char* end = p + got;
    // For "<a><b>" the matches are at offsets 0 and 3 and count ends at 2. Stepping past each
    // match is what moves the search forward.
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
        ++count;
        ++p;
    }
    return count;
}

// The streaming floor: the file read in 1 MiB pieces into one reused buffer, '<'
// counted in each piece; what a reader that keeps no input cannot beat.
std::size_t streamRead(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    // One piece is all the memory this needs, whatever the file's size; floorRead holds the whole
    // file.
    std::unique_ptr<char[]> buf(new char[kPiece]);
    std::size_t count = 0;
    for (;;) {
        ssize_t r = ::read(fd, buf.get(), kPiece);
        if (r <= 0) break;
        // A single byte cannot be split between two pieces, so counting piece by piece gives the
        // same total as one scan of the whole file.
        const char* p = buf.get();
        const char* end = p + r;
        while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p))))) {
            ++count;
            ++p;
        }
    }
    ::close(fd);
    return count;
}

// The node count shows that something was read. r is destroyed before the caller's clock stops, so
// releasing the result is part of the measured time.
std::size_t oursRead(const std::string& path) {
    ov::plist::ReadResult r = ov::plist::readFile(path);
    return r ? r.document->nodeCount() : 0;
}

#ifdef OV_HAVE_LIBPLIST
// libplist's XML entry point takes a buffer, so the file is read first (as the floor does).
std::size_t libplistRead(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    struct stat st {};
    fstat(fd, &st);
    // Unlike the buffer in floorRead, a std::string is zero-filled first, and that cost is part of
    // this timing.
    std::string buf(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < buf.size()) {
        ssize_t r = ::read(fd, buf.data() + got, buf.size() - got);
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    plist_t root = nullptr;
    // The length parameter is 32 bits wide, so the input has to be smaller than 4 GiB. root stays
    // null when nothing could be parsed.
    plist_from_xml(buf.data(), static_cast<uint32_t>(got), &root);
    std::size_t ok = root != nullptr;
    if (root) plist_free(root);
    return ok;
}
#endif

// Call it after the timing loop, when state.iterations() is final: 3 iterations over a 50 MB file
// give 150 MB, from which the library works out the rate.
void setCounters(benchmark::State& state) {
    struct stat st {};
    ::stat(gFile.c_str(), &st);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * st.st_size);
}

void BM_Floor(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(floorRead(gFile));
    setCounters(state);
}

void BM_StreamFloor(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(streamRead(gFile));
    setCounters(state);
}

void BM_OurReader(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(oursRead(gFile));
    setCounters(state);
}

// Every value through the accessors a tree's walk calls, on a document read once.
std::uint64_t walk(ov::plist::Value v) {
    using ov::plist::Type;
    // The sum means nothing in itself; it uses the result of each accessor so that the calls
    // cannot be optimised away. Being unsigned, it may wrap without harm.
    std::uint64_t h = 0;
    switch (v.type()) {
    case Type::Integer: h += static_cast<std::uint64_t>(v.asInteger().value_or(1)); break;
    // The switch has already settled the type, so the string, date and boolean results are
    // dereferenced without a test; only asInteger has a fallback.
    case Type::String: h += v.asString()->size(); break;
    case Type::Date: h += static_cast<std::uint64_t>(v.asDate()->secondsSince1970); break;
    case Type::Boolean: h += *v.asBoolean(); break;
    case Type::Array:
        for (std::size_t i = 0, n = v.size(); i < n; ++i) h += walk(v.at(i));
        break;
    case Type::Dictionary:
        // The recursion goes as deep as the document nests, unlike a walk with its own stack. Key
        // number and key text are both read, so the cost of reaching keys is timed as well.
        for (std::size_t i = 0, n = v.size(); i < n; ++i)
            h += v.keyNumberAt(i) + v.keyAt(i).size() + walk(v.valueAt(i));
        break;
    default: break;
    }
    return h;
}

void BM_Walk(benchmark::State& state) {
    // Read before the loop, so that only the walk is timed.
    const ov::plist::ReadResult r = ov::plist::readFile(gFile);
    if (!r) {
        state.SkipWithError("unreadable");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(walk(r.root()));
}

// Two fields of every track by key, as a track's conversion looks them up.
void BM_TrackFields(benchmark::State& state) {
    const ov::plist::ReadResult r = ov::plist::readFile(gFile);
    const ov::plist::Value tracks = r ? r.root().get("Tracks") : ov::plist::Value{};
    for (auto _ : state) {
        std::uint64_t h = 0;
        for (std::size_t i = 0, n = tracks.size(); i < n; ++i) {
            // Tracks are reached by position, so the keys of the Tracks dictionary are not looked
            // up; the timing is that of the two get calls and their conversions.
            const ov::plist::Value t = tracks.valueAt(i);
            // A missing name counts as empty and a missing ID as 0. A track with Name "Abc" and
            // Track ID 7 adds 3 + 7 = 10.
            h += t.get("Name").asString().value_or("").size() +
                 static_cast<std::uint64_t>(t.get("Track ID").asInteger().value_or(0));
        }
        benchmark::DoNotOptimize(h);
    }
}

#ifdef OV_HAVE_LIBPLIST
void BM_Libplist(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(libplistRead(gFile));
    setCounters(state);
}
#endif

// Returns 0 after printing, 1 when the read gave 0, and 2 for a mode this build does not have.
int measure(const std::string& mode, const std::string& file) {
    auto t0 = std::chrono::steady_clock::now();
    std::size_t result = 0;
    if (mode == "ours") result = oursRead(file);
    else if (mode == "floor") result = floorRead(file);
    else if (mode == "stream") result = streamRead(file);
#ifdef OV_HAVE_LIBPLIST
    else if (mode == "libplist") result = libplistRead(file);
#endif
    else {
        std::fprintf(stderr, "plist_bench: unknown or unavailable mode %s\n", mode.c_str());
        return 2;
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // 0 stands for failure in each mode, so a file without a single '<' is also reported as
    // unreadable by floor and stream.
    if (!result) {
        std::fprintf(stderr, "plist_bench: %s could not read %s\n", mode.c_str(), file.c_str());
        return 1;
    }
    // The peak covers the whole life of the process and never goes down, so a second read here
    // would hide behind the larger of the two; hence one read per process. Linux reports KiB:
    // 51200 is printed as 52428800.
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%.4f %lld\n", secs, static_cast<long long>(ru.ru_maxrss) * 1024);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Collects the program name and each argument not handled here, to be passed on to
    // benchmark::Initialize.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Ends the run at once, before any benchmark is set up. FILE must be the very next
        // argument, and substr(10) skips the length of "--measure=".
        if (a.rfind("--measure=", 0) == 0) {
            if (i + 1 >= argc) return 2;
            return measure(a.substr(10), argv[i + 1]);
        }
        if (a.rfind("--file=", 0) == 0) gFile = a.substr(7);
        else rest.push_back(argv[i]);
    }
    if (gFile.empty()) {
        std::fprintf(stderr, "usage: plist_bench --file=LIB.xml [benchmark flags] | --measure=MODE FILE\n");
        return 2;
    }
    benchmark::RegisterBenchmark("Floor", BM_Floor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StreamFloor", BM_StreamFloor)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OurReader", BM_OurReader)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Walk", BM_Walk)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TrackFields", BM_TrackFields)->Unit(benchmark::kMillisecond);
#ifdef OV_HAVE_LIBPLIST
    // Needs the same guard as BM_Libplist, which does not exist in a build without the library.
    benchmark::RegisterBenchmark("Libplist", BM_Libplist)->Unit(benchmark::kMillisecond);
#endif
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
