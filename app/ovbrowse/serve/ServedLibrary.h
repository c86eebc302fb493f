//===- ServedLibrary.h - the answers ovbrowse serve's page asks the plug-in for ---*- C++ -*-===//
//
// Each answer is made on the main thread from the published trees, the plug-in's menus,
// search options and pasteboard data, and handed back as a finished body; the server's
// threads only carry it. Groups are named by the tree's generation and their place in
// it ("3.17"), so that a name from an older tree is refused, never taken for another group.
//
// Owns: an index of the current tree's groups, the last search's results, the sorted
// orders of the last few groups sorted.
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
#include "app/ovbrowse/serve/TrackOrder.h"
#include "platform/services/Menu.h"

namespace ov::app::browse {

struct ServeAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::string downloadName;  // a Content-Disposition attachment when set
};

/// A page of a group's objects: those the query finds when there is one, those of one
/// album of the group (by its key) when asked, sorted by a column when asked.
struct ObjectsQuestion {
    std::string group;
    std::string query;
    std::size_t offset = 0;
    std::size_t limit = 200;
    std::optional<TrackColumn> sort;
    SortDirection direction = SortDirection::Ascending;
    std::string album;
};

/// The groups whose sorted orders are kept at one time.
inline constexpr std::size_t kSortedGroupsKept = 4;

class ServedLibrary {
public:
    ServedLibrary(BrowseHost& host, bool dryRun);

    /// Takes the published trees as the current generation when they are new ones;
    /// true when they were.
    bool takePublishedTree();
    [[nodiscard]] std::uint64_t generation() const noexcept { return _generation; }

    [[nodiscard]] ServeAnswer tree() const;
    /// A page of the group's objects, or of those the search for query finds.
    [[nodiscard]] ServeAnswer objects(const ObjectsQuestion& question);
    /// The albums of a group's objects.
    [[nodiscard]] ServeAnswer albums(std::string_view group);
    /// What the page shows of one track; mediaAddress gives the address its file is
    /// streamed from.
    [[nodiscard]] ServeAnswer track(std::string_view id,
                                    const std::function<std::string(std::string_view id)>& mediaAddress) const;
    /// The track of that ID; none when the current tree has none such.
    [[nodiscard]] OVMediaObjectPtr trackNamed(std::string_view id) const;
    /// The plug-in's menu for a group, or for a track (in group when given).
    [[nodiscard]] ServeAnswer menu(std::string_view group, std::string_view track) const;
    /// Lets the menu's item at index act; the answer lists the host's requests.
    [[nodiscard]] ServeAnswer perform(std::string_view group, std::string_view track, std::size_t index);
    /// The pasteboard file of the tracks (or, without tracks, of the group and those below
    /// it); with libraryFile, the library-shaped file instead.
    [[nodiscard]] ServeAnswer copy(std::string_view group, const std::vector<std::string>& tracks,
                                   bool libraryFile) const;

    /// The track whose picture the page asks for; none with *refusal when there is no
    /// such track or no artwork library. The picture itself is made elsewhere
    /// (ServedArtwork), off the main thread.
    [[nodiscard]] OVMediaObjectPtr artworkTrack(std::string_view track, ServeAnswer& refusal) const;

private:
    [[nodiscard]] OVMediaGroupPtr groupNamed(std::string_view key) const;
    TrackOrder& orderOf(const OVMediaGroupPtr& group);
    std::vector<std::uint32_t> sortedResults(const OVMediaGroupPtr& group, TrackColumn column, SortDirection direction);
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
    // The last search's results in the last order asked of them.
    std::optional<std::pair<TrackColumn, SortDirection>> _searchSort;
    std::vector<std::uint32_t> _searchSorted;
    std::unique_ptr<TrackOrder> _searchOrder;  // for results not all in the group's own list
    // The orders of the groups sorted last, most recently asked first.
    std::vector<std::pair<OVMediaGroupPtr, std::unique_ptr<TrackOrder>>> _orders;
    std::vector<std::string> _reports;  // what the host was asked for during perform
};

/// Answers with an error document {"error": message}.
[[nodiscard]] ServeAnswer errorAnswer(int status, std::string_view message);

}  // namespace ov::app::browse
