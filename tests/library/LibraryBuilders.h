//===- LibraryBuilders.h - small libraries built in code, and what tests read off groups ---*- C++ -*-===//
//
// Needs no plug-in object: the library layer's own tests use it as well.
//
// Owns: the fixtures own their values and temporary folders. Threads: the test thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "TestFiles.h"
#include "host/OVMediaGroup.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistWriter.h"

namespace fx {

using ov::plist::MutableValue;

inline MutableValue text(std::string_view s) { return MutableValue::string(s); }
inline MutableValue integer(std::int64_t v) { return MutableValue::integer(v); }
inline MutableValue real(double v) { return MutableValue::real(v); }
inline MutableValue boolean(bool v) { return MutableValue::boolean(v); }

/// A dictionary written as a chain: Dict()("Name", text("x"))("Track ID", integer(1)).
struct Dict {
    MutableValue value = MutableValue::dictionary();
    Dict&& operator()(std::string_view key, MutableValue v) && {
        value.set(key, std::move(v));
        return std::move(*this);
    }
    Dict& operator()(std::string_view key, MutableValue v) & {
        value.set(key, std::move(v));
        return *this;
    }
    operator MutableValue() const { return value; }
};

inline Dict track(std::int64_t id, std::string_view name) {
    return Dict()("Track ID", integer(id))("Name", text(name))("Location",
                                                               text("file:///music/" + std::string(name) + ".m4a"));
}
inline Dict videoTrack(std::int64_t id, std::string_view name) { return track(id, name)("Has Video", boolean(true)); }
inline Dict episode(std::int64_t id, std::string_view name, std::optional<std::string_view> album, bool video = false) {
    Dict d = track(id, name)("Podcast", boolean(true));
    if (album) d("Album", text(*album));
    if (video) d("Has Video", boolean(true));
    return d;
}

inline MutableValue items(const std::vector<std::int64_t>& ids) {
    MutableValue a = MutableValue::array();
    for (auto id : ids) a.append(Dict()("Track ID", integer(id)));
    return a;
}

/// A playlist with a name, a persistent ID (same text as the name unless given) and items.
inline Dict playlist(std::string_view name, const std::vector<std::int64_t>& ids = {},
                     std::optional<std::string_view> id = {}) {
    return Dict()("Name", text(name))("Playlist Persistent ID", text(id.value_or(name)))("Playlist Items", items(ids));
}

/// A whole library: tracks under keys of their own (the walk never reads them) and playlists.
struct Library {
    std::optional<std::string> version;
    std::optional<std::string> musicFolder;
    std::vector<std::pair<std::string, MutableValue>> tracks;
    std::vector<MutableValue> playlists;
    bool withTracks = true;
    bool withPlaylists = true;

    Library& add(MutableValue trackDict, std::optional<std::string> key = {}) {
        tracks.emplace_back(key.value_or("k" + std::to_string(tracks.size())), std::move(trackDict));
        return *this;
    }
    Library& list(MutableValue playlistDict) {
        playlists.push_back(std::move(playlistDict));
        return *this;
    }
    [[nodiscard]] MutableValue build() const {
        MutableValue root = MutableValue::dictionary();
        root.set("Major Version", integer(1));
        if (version) root.set("Application Version", text(*version));
        if (musicFolder) root.set("Music Folder", text(*musicFolder));
        if (withTracks) {
            MutableValue t = MutableValue::dictionary();
            for (const auto& [k, v] : tracks) t.set(k, v);
            root.set("Tracks", std::move(t));
        }
        if (withPlaylists) {
            MutableValue p = MutableValue::array();
            for (const auto& v : playlists) p.append(v);
            root.set("Playlists", std::move(p));
        }
        return root;
    }
    [[nodiscard]] ov::plist::Handle handle() const { return ov::plist::buildHandle(build()); }
    void writeTo(const std::string& path) const {
        const auto h = handle();
        ASSERT_TRUE(ov::plist::writeXmlFile(h.value(), path));
    }
};

/// A fresh folder, removed at the end of the test.
class TempDir : public ovtest::TempFolder {
public:
    TempDir() : ovtest::TempFolder("ovlibrary") {}
};

inline std::vector<std::string> names(const std::vector<OVMediaGroupPtr>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g->name().value_or("<none>"));
    return out;
}

inline std::vector<std::string> ids(const std::vector<OVMediaObjectPtr>& objects) {
    std::vector<std::string> out;
    for (const auto& o : objects) out.emplace_back(o->ID().value_or("<none>"));
    return out;
}

inline OVMediaGroupPtr byName(const std::vector<OVMediaGroupPtr>& groups, std::string_view name) {
    for (const auto& g : groups)
        if (g->name() == name) return g;
    return nullptr;
}

/// True when no group can reach itself through child groups (colour-marking search).
inline bool isAcyclic(const std::vector<OVMediaGroupPtr>& roots) {
    std::unordered_map<const OVMediaGroup*, int> colour;  // 1 on the path, 2 done
    std::vector<std::pair<const OVMediaGroup*, std::size_t>> stack;
    for (const auto& r : roots) {
        if (colour[r.get()] != 0) continue;
        stack.emplace_back(r.get(), 0);
        colour[r.get()] = 1;
        while (!stack.empty()) {
            auto& [g, i] = stack.back();
            if (i == g->childGroups().size()) {
                colour[g] = 2;
                stack.pop_back();
                continue;
            }
            const OVMediaGroup* c = g->childGroups()[i++].get();
            int& mark = colour[c];
            if (mark == 1) return false;
            if (mark == 0) {
                mark = 1;
                stack.emplace_back(c, 0);
            }
        }
    }
    return true;
}

}  // namespace fx
