//===- Stats.cpp - ovplist stats: what a property list holds ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include "app/common/TerminalText.h"
#include "platform/plist/PlistJson.h"

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace ov::app::plisttool {
namespace {

// Reads one property list and reports how many values of each type it holds, how deeply they nest,
// and what the read cost in time and memory. statsCommand times readInput, passes the root to
// count, which fills a Counts, and then prints either one JSON object or a text table. byType is
// indexed by the numeric value of the plist Type, so the name table in statsCommand has to keep
// the order of that enum. The exit status is 0 for a report, 1 for a failed read and 2 for a bad
// --max-expansion.
struct Counts {
    std::array<std::size_t, 8> byType{};
    std::size_t keys = 0;
    std::size_t deepest = 0;
};

// Iterative, so that any nesting the reader accepts is walked without recursion.
void count(ov::plist::Value root, Counts& c) {
    struct Item {
        ov::plist::Value v;
        std::size_t depth;
    };
    // The root is at depth 0: a bare string reports a deepest nesting of 0, a dictionary holding
    // an array of strings reports 2.
    std::vector<Item> todo{{root, 0}};
    while (!todo.empty()) {
        // Copied out before the pop, because the push_back calls below may reallocate the vector
        // and leave a reference dangling.
        Item it = todo.back();
        todo.pop_back();
        ov::plist::Type t = it.v.type();
        ++c.byType[static_cast<std::size_t>(t)];
        if (it.depth > c.deepest) c.deepest = it.depth;
        if (t == ov::plist::Type::Array)
            for (std::size_t i = 0; i < it.v.size(); ++i) todo.push_back({it.v.at(i), it.depth + 1});
        else if (t == ov::plist::Type::Dictionary) {
            // A key adds to keys alone, not to the string count: {a: "x"} gives one dictionary,
            // one string and one key.
            c.keys += it.v.size();
            for (std::size_t i = 0; i < it.v.size(); ++i) todo.push_back({it.v.valueAt(i), it.depth + 1});
        }
    }
}

// "812 bytes", "4.2 KB", "183.3 MB", "4.10 GB": decimal units, as the read rate's MB/s.
std::string humanSize(std::size_t bytes) {
    char buf[48];
    const auto b = static_cast<double>(bytes);
    // The unit is chosen from the exact count, before rounding, so 999999 bytes prints as "1000.0
    // KB".
    if (bytes < 1000) std::snprintf(buf, sizeof buf, "%zu bytes", bytes);
    else if (bytes < 1000000) std::snprintf(buf, sizeof buf, "%.1f KB", b / 1e3);
    else if (bytes < 1000000000) std::snprintf(buf, sizeof buf, "%.1f MB", b / 1e6);
    else std::snprintf(buf, sizeof buf, "%.2f GB", b / 1e9);
    return buf;
}

}  // namespace

int statsCommand(const ov::app::CommandLine& line) {
    const std::string& file = line.operands[0];
    const bool json = line.has("json");
    // Checked before the read because readOptions falls back to the default limit when the value
    // does not parse, which would hide a typing mistake.
    if (!maxExpansionIsValid("stats", line)) return 2;
    auto t0 = std::chrono::steady_clock::now();
    // The counts walk the whole tree.
    ov::plist::ReadResult r = readInput(file, readOptions(line, true));
    // The clock stops before count runs, so the walk is not part of the read time.
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!r) {
        // With --json a failed read still puts one object on stdout, so a program reading it gets
        // the error; the complaint goes to stderr in both modes.
        if (json) {
            std::string out = "{\"format\":\"ovplist/1\",\"file\":";
            ov::plist::appendJsonString(out, file);
            out += ",\"error\":";
            ov::plist::appendJsonString(out, describeFailure(r.error));
            out += "}\n";
            std::fputs(out.c_str(), stdout);
        }
        complainRead("stats", inputName(file), r.error);
        return 1;
    }
    Counts c;
    count(r.root(), c);
    const auto& d = *r.document;
    struct rusage ru {};
    // ru_maxrss is the peak of the whole process so far, the walk included. Linux gives it in KiB,
    // hence the * 1024 below.
    getrusage(RUSAGE_SELF, &ru);
    static const char* kNames[] = {"string", "integer", "real", "boolean", "date", "data", "array", "dictionary"};
    if (json) {
        std::string out = "{\"format\":\"ovplist/1\",\"file\":";
        ov::plist::appendJsonString(out, file);
        for (std::size_t i = 0; i < 8; ++i) out += ",\"" + std::string(kNames[i]) + "\":" + std::to_string(c.byType[i]);
        out += ",\"keys\":" + std::to_string(c.keys) + ",\"deepest\":" + std::to_string(c.deepest);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.6f", secs);
        out += ",\"readSeconds\":" + std::string(buf);
        out += ",\"inputBytes\":" + std::to_string(d.inputBytes()) + ",\"nodes\":" + std::to_string(d.nodeCount()) +
               ",\"nodeBytes\":" + std::to_string(d.nodeBytes()) + ",\"arenaBytes\":" + std::to_string(d.arenaBytes()) +
               ",\"maxRssBytes\":" + std::to_string(static_cast<long long>(ru.ru_maxrss) * 1024) + "}\n";
        std::fputs(out.c_str(), stdout);
        return 0;
    }
    std::printf("file: %s\n", ov::app::terminalSafe(inputName(file)).c_str());
    for (std::size_t i = 0; i < 8; ++i) std::printf("%-12s %zu\n", kNames[i], c.byType[i]);
    std::printf("%-12s %zu\n", "keys", c.keys);
    std::printf("deepest nesting: %zu\n", c.deepest);
    // A measured time of zero prints 0.0 MB/s instead of dividing by it; 50000000 bytes in 0.25 s
    // prints 200.0.
    std::printf("read time: %.3f s (%.1f MB/s)\n", secs, secs > 0 ? d.inputBytes() / secs / 1e6 : 0.0);
    std::printf("input: %s\n", humanSize(d.inputBytes()).c_str());
    std::printf("nodes: %zu (%s)\n", d.nodeCount(), humanSize(d.nodeBytes()).c_str());
    std::printf("arena: %s\n", humanSize(d.arenaBytes()).c_str());
    std::printf("peak memory: %s\n", humanSize(static_cast<std::size_t>(ru.ru_maxrss) * 1024).c_str());
    return 0;
}

}  // namespace ov::app::plisttool
