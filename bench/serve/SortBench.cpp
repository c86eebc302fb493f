//===- SortBench.cpp - sorting a generated library's root by a column ---*- C++ -*-===//
//
// Reads a library written by make-library, builds its groups with the playlist walk and
// sorts the master playlist (the root) as ovbrowse serve does:
//   FirstSort/COLUMN  a fresh order of the root sorted by the column (its values read,
//                     the ties' too), as a group's first sort;
//   LaterSort/COLUMN  another direction once the values are kept;
//   Albums            the root's albums, from a fresh order;
//   Keys/ICU          ICU's collation key of every distinct name (what FirstSort/name does);
//   Keys/Folded       for comparison, a key of our own: the search's folding (ASCII lower
//                     case, else ICU's case folding and NFKD without marks) with each run
//                     of digits prefixed by its length.
//   sort_bench [--file=LIBRARY.xml] [--tracks=N] [benchmark flags]
// Env: MAKE_LIBRARY, BENCH_DIR (keeps the written library between runs).
//===----------------------------------------------------------------------------===//
#include <benchmark/benchmark.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "app/ovbrowse/serve/NaturalOrder.h"
#include "app/ovbrowse/serve/TrackOrder.h"
#include "bench/support/GeneratedLibrary.h"
#include "core/OVMelvanoPlugin.h"
#include "platform/plist/PlistReader.h"

namespace {

using ov::app::browse::NaturalOrder;
using ov::app::browse::SortDirection;
using ov::app::browse::TrackColumn;
using ov::app::browse::TrackOrder;

struct Library {
    std::shared_ptr<OVMelvanoPlugin> plugin;
    std::vector<OVMediaGroupPtr> groups;
    std::vector<std::string> names;  // distinct
};

ovbench::LibraryArguments g_arguments;

Library& library() {
    static Library lib = [] {
        Library l;
        const std::string path = ovbench::generatedLibrary(g_arguments, "sort-bench", OV_DEFAULT_MAKE_LIBRARY);
        ov::plist::ReadResult read = ov::plist::readFile(path);
        if (!read) std::abort();
        l.plugin = OVMelvanoPlugin::create();
        l.groups = l.plugin->playlistsInDictionary(read.root());
        std::unordered_set<std::string> seen;
        for (const auto& object : l.groups.at(0)->mediaObjects())
            if (object && object->name() && seen.emplace(*object->name()).second) l.names.emplace_back(*object->name());
        return l;
    }();
    return lib;
}

const OVMediaGroup& root() { return *library().groups.at(0); }

constexpr TrackColumn kColumns[] = {TrackColumn::Name, TrackColumn::Artist, TrackColumn::Album,
                                    TrackColumn::Time, TrackColumn::Genre,  TrackColumn::Added};

void FirstSort(benchmark::State& state) {
    const TrackColumn column = kColumns[state.range(0)];
    state.SetLabel(std::string(ov::app::browse::columnName(column)));
    for (auto _ : state) {
        TrackOrder order(root().mediaObjects());
        benchmark::DoNotOptimize(order.sorted(column, SortDirection::Ascending).data());
    }
    state.counters["rows"] = static_cast<double>(root().mediaObjects().size());
}

void LaterSort(benchmark::State& state) {
    const TrackColumn column = kColumns[state.range(0)];
    state.SetLabel(std::string(ov::app::browse::columnName(column)));
    TrackOrder order(root().mediaObjects());
    (void)order.sorted(column, SortDirection::Ascending);
    std::vector<std::uint32_t> all(root().mediaObjects().size());
    for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    for (auto _ : state) benchmark::DoNotOptimize(order.sorted(all, column, SortDirection::Descending).data());
}

void Albums(benchmark::State& state) {
    std::size_t albums = 0;
    for (auto _ : state) {
        TrackOrder order(root().mediaObjects());
        albums = order.albums().size();
    }
    state.counters["albums"] = static_cast<double>(albums);
}

void KeysICU(benchmark::State& state) {
    NaturalOrder order;
    for (auto _ : state)
        for (const std::string& name : library().names) benchmark::DoNotOptimize(order.key(name));
    state.counters["texts"] = static_cast<double>(library().names.size());
}

std::string foldedKey(std::string_view text) {
    text = NaturalOrder::withoutArticle(text);
    std::string folded;
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char c : text) folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    } else {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
        icu::UnicodeString s =
            icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
        s.foldCase(U_FOLD_CASE_DEFAULT);
        icu::UnicodeString d = nfkd->normalize(s, status), kept;
        for (int32_t i = 0; i < d.length();) {
            const UChar32 c = d.char32At(i);
            i += U16_LENGTH(c);
            if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        }
        kept.toUTF8String(folded);
    }
    std::string key;
    for (std::size_t i = 0; i < folded.size();) {
        if (folded[i] < '0' || folded[i] > '9') {
            key += folded[i++];
            continue;
        }
        std::size_t end = i;
        while (end < folded.size() && folded[end] >= '0' && folded[end] <= '9') ++end;
        std::size_t start = i;
        while (start + 1 < end && folded[start] == '0') ++start;
        key += static_cast<char>('0' + std::min<std::size_t>(end - start, 60));
        key.append(folded, start, end - start);
        i = end;
    }
    return key;
}

void KeysFolded(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& name : library().names) benchmark::DoNotOptimize(foldedKey(name));
    state.counters["texts"] = static_cast<double>(library().names.size());
}

}  // namespace

BENCHMARK(FirstSort)
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(1);
BENCHMARK(LaterSort)
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(4);
BENCHMARK(Albums)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->Iterations(1);
BENCHMARK(KeysICU)
    ->Name("Keys/ICU")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(1);
BENCHMARK(KeysFolded)
    ->Name("Keys/Folded")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Iterations(1);

int main(int argc, char** argv) { return ovbench::runBenchmarks(argc, argv, g_arguments); }
