//===- ServedLibrary.h - the answers ovbrowse serve's page asks the plug-in for ---*- C++ -*-===//
//
// Each answer is made on the main thread from the published trees, the plug-in's menus,
// search options and pasteboard data, and handed back as a finished body; the server's
// threads only carry it. Groups are named by the tree's generation and their place in
// it ("3.17"), so that a name from an older tree is refused, never taken for another group.
//
// Owns: an index of the current tree's groups and the last search's results.
// Threads: the main thread only.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/ovbrowse/host/BrowseHost.h"
#include "platform/services/Menu.h"

namespace ov::app::browse {

struct ServeAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::string downloadName;  // a Content-Disposition attachment when set
};

class ServedLibrary {
public:
    ServedLibrary(BrowseHost& host, bool dryRun);

    /// Takes the published trees as the current generation when they are new ones;
    /// true when they were.
    bool takePublishedTree();
    [[nodiscard]] std::uint64_t generation() const noexcept { return _generation; }

    [[nodiscard]] ServeAnswer tree() const;
    /// A page of the group's objects, or of those the search for query finds.
    [[nodiscard]] ServeAnswer objects(std::string_view group, std::string_view query, std::size_t offset,
                                      std::size_t limit);
    /// The plug-in's menu for a group, or for a track (in group when given).
    [[nodiscard]] ServeAnswer menu(std::string_view group, std::string_view track) const;
    /// Lets the menu's item at index act; the answer lists the host's requests.
    [[nodiscard]] ServeAnswer perform(std::string_view group, std::string_view track, std::size_t index);
    /// The pasteboard file of the tracks (or, without tracks, of the group and those below
    /// it); with libraryFile, the library-shaped file instead.
    [[nodiscard]] ServeAnswer copy(std::string_view group, const std::vector<std::string>& tracks,
                                   bool libraryFile) const;

    /// The group as a playlist file to download (format: m3u8, xspf or plist, as
    /// ovbrowse export writes it), with locations as file URIs.
    [[nodiscard]] ServeAnswer exportPlaylist(std::string_view group, std::string_view format) const;

    /// The track whose picture the page asks for; none with *refusal when there is no
    /// such track or no artwork library. The picture itself is made elsewhere
    /// (ServedArtwork), off the main thread.
    [[nodiscard]] OVMediaObjectPtr artworkTrack(std::string_view track, ServeAnswer& refusal) const;

private:
    [[nodiscard]] OVMediaGroupPtr groupNamed(std::string_view key) const;
    [[nodiscard]] OVMediaObjectPtr trackNamed(std::string_view id) const;
    [[nodiscard]] ov::platform::MenuPtr menuFor(std::string_view group, std::string_view track,
                                                ServeAnswer& refusal) const;

    BrowseHost& _host;
    bool _dryRun;
    std::uint64_t _generation = 0;
    OVMediaGroupPtr _root;
    OVMediaGroupPtr _movies;
    std::vector<OVMediaGroupPtr> _groups;  // by place in the walk
    std::unordered_map<std::string, OVMediaObjectPtr> _tracksByID;
    std::string _treeJson;
    // The last search: most keystrokes extend the last query, and every page of one
    // result list is asked for separately.
    std::string _searchGroup, _searchQuery;
    std::vector<OVMediaObjectPtr> _searchResults;
    std::vector<std::string> _reports;  // what the host was asked for during perform
};

/// Answers with an error document {"error": message}.
[[nodiscard]] ServeAnswer errorAnswer(int status, std::string_view message);

}  // namespace ov::app::browse
