//===- Get.cpp - ovplist get: one value of a property list, for scripts ---*- C++ -*-===//
#include "app/ovplist/Commands.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistJson.h"

namespace ov::app::plisttool {
namespace {

// The value at a key path such as "Tracks.12.Name" or "Playlists[3].Name" (the form
// convert reports); a step into an array may also be ".3". None when a step does not exist.
std::optional<ov::plist::Value> valueAt(ov::plist::Value v, std::string_view path) {
    while (!path.empty()) {
        if (path.front() == '[') {
            std::size_t close = path.find(']');
            std::size_t index = 0;
            if (close == std::string_view::npos) return std::nullopt;
            auto [end, ec] = std::from_chars(path.data() + 1, path.data() + close, index);
            if (ec != std::errc{} || end != path.data() + close || !v.is(ov::plist::Type::Array) || index >= v.size())
                return std::nullopt;
            v = v.at(index);
            path.remove_prefix(close + 1);
        } else {
            if (path.front() == '.') path.remove_prefix(1);
            std::size_t stop = path.find_first_of(".[");
            std::string_view key = path.substr(0, stop);
            std::size_t index = 0;
            auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), index);
            if (v.is(ov::plist::Type::Array) && ec == std::errc{} && end == key.data() + key.size()) v = v.at(index);
            else if (v.is(ov::plist::Type::Dictionary)) v = v.get(key);
            else return std::nullopt;
            if (!v) return std::nullopt;
            path.remove_prefix(stop == std::string_view::npos ? path.size() : stop);
        }
    }
    return v;
}

}  // namespace

int getCommand(const ov::app::CommandLine& line) {
    const std::string& file = line.operands[0];
    const std::string& path = line.operands[1];
    if (!maxExpansionIsValid("get", line)) return 2;
    // Only the value asked for is written out: the limit is on what it expands to.
    ov::plist::ReadResult r = readOrComplain("get", file, readOptions(line, false));
    if (!r) return 1;
    std::optional<ov::plist::Value> v = valueAt(r.root(), path);
    if (!v) {
        complain("get", inputName(file) + ": no value at " + path);
        return 1;
    }
    const std::uint64_t limit = readOptions(line, true).maxExpandedBytes;
    if (!ov::plist::expandedBytes(*v, limit)) {
        complain("get", inputName(file) + ": the value at " + path + " holds shared objects that expand to more than " +
                            std::to_string(limit) + " bytes (a larger --max-expansion writes it)");
        return 1;
    }
    // A text as it is, for a shell variable; anything else as JSON.
    std::string out = v->is(ov::plist::Type::String) ? std::string(*v->asString()) : ov::plist::toJson(*v);
    out.push_back('\n');
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        complain("get", std::string("cannot write standard output: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace ov::app::plisttool
