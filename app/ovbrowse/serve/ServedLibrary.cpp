//===- ServedLibrary.cpp - the answers ovbrowse serve's page asks the plug-in for ---*- C++ -*-===//
#include "app/ovbrowse/serve/ServedLibrary.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "app/ovbrowse/host/CopyOut.h"
#include "app/ovbrowse/host/HostReporters.h"
#include "app/ovbrowse/host/PlaylistExport.h"
#include "app/ovbrowse/host/TrackKeys.h"
#include "app/ovbrowse/host/TreeOutput.h"
#include "app/ovbrowse/serve/ServedMedia.h"
#include "host/OVMediaArtworkProvider.h"
#include "host/OVMediaGroupSearch.h"
#include "host/OVMediaGroupWalk.h"
#include "host/OVMediaManagerContextMenus.h"
#include "host/OVMediaManagerExchange.h"
#include "host/OVMelvanoMediaManager.h"
#include "platform/plist/PlistJson.h"
#include "platform/services/Menu.h"
#include "platform/services/PasteboardFile.h"

namespace ov::app::browse {
namespace {

ServeAnswer jsonAnswer(std::string body) {
    ServeAnswer a;
    a.body = std::move(body);
    return a;
}

// The group at place 12 of generation 3 is "3.12"; groupNamed() reads it back.
std::string groupKey(std::uint64_t generation, std::size_t place) {
    return std::to_string(generation) + "." + std::to_string(place);
}

}  // namespace

ServeAnswer errorAnswer(int status, std::string_view message) {
    ServeAnswer a;
    a.status = status;
    a.body = "{\"error\":";
    ov::plist::appendJsonString(a.body, message);
    a.body += '}';
    return a;
}

ServedLibrary::ServedLibrary(BrowseHost& host, bool dryRun) : _host(host), _dryRun(dryRun) {
    // The reporter keeps a pointer to this object and adds to _reports whenever the host reports a
    // line. perform() clears the list and reads it around a menu action.
    installHostReporters([this](const std::string& line) { _reports.push_back(line); }, _dryRun);
}

// Takes the tree the plug-in has now and rebuilds what is derived from it: the group places, the
// tracks by ID and the JSON that tree() hands out. False means that both roots are the same
// objects as before and nothing was touched. The first call goes on even when both are null,
// because _generation is still 0, so that there is a JSON text with the reason.
bool ServedLibrary::takePublishedTree() {
    TreeView view = takeTreeView(_host.manager(), _host.description());
    if (_generation && view.root == _root && view.movies == _movies) return false;
    // Keys given out for the earlier tree carry the old number, and groupNamed() refuses them from
    // here on.
    ++_generation;
    _root = view.root;
    _movies = view.movies;
    // These refer to groups and tracks of the earlier tree and must go together. _searchQuery may
    // stay: an empty _searchGroup equals no key that groupNamed() accepts, so the next search runs
    // afresh.
    _groups.clear();
    _tracksByID.clear();
    _searchGroup.clear();
    _searchResults.clear();
    _searchSort.reset();
    _searchOrder.reset();
    _orders.clear();

    std::vector<OVMediaGroupPtr> tops;
    if (_root) tops.push_back(_root);
    if (_movies) tops.push_back(_movies);
    // Looked up by address, which is sound because _groups holds the groups for as long as this
    // map is used.
    std::unordered_map<const OVMediaGroup*, std::size_t> places;
    OVMediaGroupWalk::forEachGroupOnce(tops, [&](const OVMediaGroupPtr& group) {
        // The size before push_back() is the index the group is about to get.
        places.emplace(group.get(), _groups.size());
        _groups.push_back(group);
        // emplace() keeps the first object when an ID turns up again, as it does for a track
        // listed in several groups.
        for (const OVMediaObjectPtr& object : group->mediaObjects())
            if (object && object->ID()) _tracksByID.emplace(*object->ID(), object);
    });

    // Nested as the tree is; a group that is its own ancestor stands without its children.
    std::string& out = _treeJson;
    out = "{\"generation\":" + std::to_string(_generation) + ",\"dryRun\":" + (_dryRun ? "true" : "false");
    if (!_root) {
        out += ",\"error\":";
        ov::plist::appendJsonString(out, _host.whyNoTree());
    }
    OVMediaGroupWalk walk = OVMediaGroupWalk::everyPlace(_groups.size());
    // Writes a group up to the open bracket of its children; close ends it with "]}" once the
    // children have been written between the two. A group met at a second place gets the same key
    // there, since the key comes from its address.
    auto open = [&](const OVMediaGroup& group, const OVGroupPlace& place) {
        if (!place.firstSibling) out += ',';
        out += "{\"key\":";
        ov::plist::appendJsonString(out, groupKey(_generation, places.at(&group)));
        out += ',';
        ov::plist::appendJsonKeyText(out, "id", group.ID());
        out += ',';
        ov::plist::appendJsonKeyText(out, "name", group.name());
        out += ',';
        ov::plist::appendJsonKeyText(
            out, "kind",
            group.typeIdentifier() ? std::optional<std::string_view>(group.typeIdentifier()->text) : std::nullopt);
        out += ',';
        ov::plist::appendJsonKeyText(
            out, "icon", group.icon() ? std::optional<std::string_view>(group.icon()->name()) : std::nullopt);
        out += ",\"count\":" + std::to_string(group.mediaObjects().size()) + ",\"children\":[";
        return true;
    };
    auto close = [&](const OVMediaGroup&, const OVGroupPlace&) { out += "]}"; };
    // Both labels are written in either case, with null for a root that does not exist.
    for (const auto& [label, top] :
         {std::pair<const char*, const OVMediaGroupPtr&>{"root", _root}, {"movies", _movies}}) {
        out += ",\"";
        out += label;
        out += "\":";
        if (top) walk.walk(top.get(), open, close);
        else out += "null";
    }
    out += '}';

    // A group's search keys are made on its first search, not here: a page that never
    // searches would keep them for nothing (17 MB for 100,000 tracks; that first search
    // takes about 45 ms longer).
    return true;
}

// The text was built by takePublishedTree(), so asking for the tree again costs only a copy.
ServeAnswer ServedLibrary::tree() const { return jsonAnswer(_treeJson); }

// Null for a malformed key, a key of another generation or a place past the end. Callers that need
// a group turn it into 409, which tells the page that its tree is out of date.
OVMediaGroupPtr ServedLibrary::groupNamed(std::string_view key) const {
    std::size_t dot = key.find('.');
    if (dot == std::string_view::npos) return nullptr;
    std::uint64_t generation = 0;
    std::size_t place = 0;
    auto g = std::from_chars(key.data(), key.data() + dot, generation);
    auto p = std::from_chars(key.data() + dot + 1, key.data() + key.size(), place);
    // Both numbers must use up their whole part: "3.12" passes, while "3.", ".12", "3.12x" and
    // "3.1.2" do not. A number too large for its type sets ec and is refused as well.
    if (g.ec != std::errc{} || g.ptr != key.data() + dot || p.ec != std::errc{} || p.ptr != key.data() + key.size())
        return nullptr;
    if (generation != _generation || place >= _groups.size()) return nullptr;
    return _groups[place];
}

OVMediaObjectPtr ServedLibrary::trackNamed(std::string_view id) const {
    auto it = _tracksByID.find(std::string(id));
    return it == _tracksByID.end() ? nullptr : it->second;
}

// Keeps the sort data of the last kSortedGroupsKept groups asked for, the most recent first. The
// reference stays good while entries move, because the order sits behind a unique_ptr, but a later
// call for another group may drop it.
TrackOrder& ServedLibrary::orderOf(const OVMediaGroupPtr& group) {
    auto it = std::find_if(_orders.begin(), _orders.end(), [&](const auto& kept) { return kept.first == group; });
    if (it == _orders.end()) {
        // The last entry is the one unused for longest.
        if (_orders.size() >= kSortedGroupsKept) _orders.pop_back();
        _orders.emplace(_orders.begin(), group, std::make_unique<TrackOrder>(group->mediaObjects()));
    } else {
        // Moves the found entry to the front and the ones before it back by one: with A, B, C kept
        // and C asked for, the result is C, A, B.
        std::rotate(_orders.begin(), it, it + 1);
    }
    return *_orders.front().second;
}

// Picks the rows in one of three ways: an album of the group, a search in it, or the whole group.
// Each may be sorted. A page of them is then written. The album comes first, so a query sent along
// with one is ignored.
ServeAnswer ServedLibrary::objects(const ObjectsQuestion& q) {
    OVMediaGroupPtr group = groupNamed(q.group);
    if (!group) return errorAnswer(409, "that group is not in the current tree");
    auto* exchange = _host.manager().exchange();
    // A manager without the exchange interface gives no options. That matters only to a search,
    // which is refused below; the other lists just have no placeholder.
    const std::optional<OVSearchOptions> options =
        OVSearchOptions::fromSearchOptions(exchange ? exchange->searchOptions(group.get()) : std::nullopt);

    // The rows: list itself, or list at the places given, in their order.
    const std::vector<OVMediaObjectPtr>* list = &group->mediaObjects();
    const std::vector<std::uint32_t>* places = nullptr;
    // Declared out here because places may point at it until the last row is written.
    std::vector<std::uint32_t> albumPlaces;
    if (!q.album.empty()) {
        TrackOrder& order = orderOf(group);
        const TrackAlbum* album = order.album(q.album);
        if (!album) return errorAnswer(404, "the group has no such album");
        // Without a sort the tracks keep the order the album holds them in.
        albumPlaces = q.sort ? order.sorted(album->tracks, *q.sort, q.direction) : album->tracks;
        list = &order.objects();
        places = &albumPlaces;
    } else if (!q.query.empty()) {
        if (!options) return errorAnswer(422, "the plug-in gives no search options for this group");
        // Asking for the next page of the same search, or for another sort of it, uses the kept
        // results. The group key includes the generation, so results from an earlier tree cannot
        // match.
        if (_searchGroup != q.group || _searchQuery != q.query) {
            _searchResults = OVMediaGroupSearch::search(*group, *options, q.query);
            _searchGroup = q.group;
            _searchQuery = q.query;
            // The kept sort and order describe the previous results and would give wrong places
            // for the new ones.
            _searchSort.reset();
            _searchOrder.reset();
        }
        list = &_searchResults;
        if (q.sort) {
            // An empty _searchSort equals no pair, so the first sort after a new search is made,
            // and after that only a change of column or direction makes another.
            if (_searchSort != std::pair{*q.sort, q.direction}) {
                _searchSorted = sortedResults(group, *q.sort, q.direction);
                _searchSort = std::pair{*q.sort, q.direction};
            }
            // The places in _searchSorted count in the list that sortedResults() sorted by: the
            // order of the results if it had to make one, else that of the group. Pairing them
            // with the other list would show the wrong tracks. If the group's order has been
            // dropped since, orderOf() builds it again from the group's list.
            list = _searchOrder ? &_searchOrder->objects() : &orderOf(group).objects();
            places = &_searchSorted;
        }
    } else if (q.sort) {
        TrackOrder& order = orderOf(group);
        list = &order.objects();
        // This points at places the kept order holds, so orderOf() must not be called for another
        // group before the rows are written.
        places = &order.sorted(*q.sort, q.direction);
    }

    // The count of all rows and not of this page, so that the page can tell how many there are to
    // ask for.
    const std::size_t total = places ? places->size() : list->size();
    std::string out = "{\"total\":" + std::to_string(total) + ",\"offset\":" + std::to_string(q.offset);
    out += ',';
    ov::plist::appendJsonKeyText(out, "placeholder", options ? options->placeholder : std::nullopt);
    out += ",\"sort\":";
    if (q.sort) ov::plist::appendJsonString(out, columnName(*q.sort));
    else out += "null";
    out += ",\"order\":";
    if (q.sort) out += q.direction == SortDirection::Ascending ? "\"asc\"" : "\"desc\"";
    else out += "null";
    out += ',';
    appendColumnNamesJson(out);
    out += ",\"rows\":[";
    // With 250 rows, offset 200 and limit 100 the end is 250, which gives 50 rows. An offset at or
    // past the total makes end equal to it: the rows are empty and the total is still told.
    const std::size_t end = q.offset < total ? std::min(total, q.offset + q.limit) : q.offset;
    for (std::size_t i = q.offset; i < end; ++i) {
        const OVMediaObject* object = (*list)[places ? (*places)[i] : i].get();
        if (i != q.offset) out += ',';
        // A null entry keeps its row, so that the rows after it still match their offsets.
        if (object) appendRowJson(out, *object);
        else out += "null";
    }
    out += "]}";
    return jsonAnswer(std::move(out));
}

// Gives the places of the search results in sorted order. objects() must look them up in
// _searchOrder if that exists afterwards, and in the group's order if not.
std::vector<std::uint32_t> ServedLibrary::sortedResults(const OVMediaGroupPtr& group, TrackColumn column,
                                                        SortDirection direction) {
    // Results of a group's own list sort by that list's kept values; those of a folder
    // (gathered from the groups below it) by values of their own.
    if (!_searchOrder) {
        TrackOrder& order = orderOf(group);
        std::vector<std::uint32_t> places;
        places.reserve(_searchResults.size());
        for (const OVMediaObjectPtr& object : _searchResults) {
            std::optional<std::uint32_t> place = order.placeOf(object.get());
            // One result that is not in the group's own list is enough to give up on this way:
            // places stays shorter than the results, and the comparison below fails.
            if (!place) break;
            places.push_back(*place);
        }
        if (places.size() == _searchResults.size()) return order.sorted(std::move(places), column, direction);
        // Kept until the next new search or new tree, so sorting the same results by another
        // column does not build it again.
        _searchOrder = std::make_unique<TrackOrder>(_searchResults);
    }
    return _searchOrder->sorted(column, direction);
}

// Lists the group's albums, with the keys that objects() takes as its album. They come from the
// same kept order, so opening an album soon after does not group the tracks again.
ServeAnswer ServedLibrary::albums(std::string_view key) {
    OVMediaGroupPtr group = groupNamed(key);
    if (!group) return errorAnswer(409, "that group is not in the current tree");
    TrackOrder& order = orderOf(group);
    std::string out = "{\"group\":";
    ov::plist::appendJsonString(out, key);
    out += ",\"albums\":[";
    bool first = true;
    for (const TrackAlbum& album : order.albums()) {
        // The first track stands for the album: its title, its artist and the ID to ask the cover
        // for come from it. This relies on an album having at least one track.
        const OVMediaObject& track = *order.objects()[album.tracks.front()];
        if (!first) out += ',';
        first = false;
        out += "{\"key\":";
        ov::plist::appendJsonString(out, album.key);
        out += ",\"title\":";
        appendColumnJson(out, track, TrackColumn::Album);
        out += ",\"artist\":";
        appendColumnJson(out, track, TrackColumn::AlbumArtistOrArtist);
        // The year of its first track that has one.
        std::optional<double> year;
        // The assignment inside the condition is meant: the loop stops at the first track with a
        // value, and year keeps it. The test is whether there is a value, so a year of 0 would
        // count. If no track has one, year ends up empty.
        for (std::uint32_t place : album.tracks)
            if ((year = columnNumber(*order.objects()[place], TrackColumn::Year))) break;
        out += ",\"year\":";
        appendJsonNumber(out, year);
        out += ",\"tracks\":" + std::to_string(album.tracks.size()) + ",\"cover\":";
        ov::plist::appendJsonTextOrNull(out, track.ID());
        out += '}';
    }
    out += "]}";
    return jsonAnswer(std::move(out));
}

ServeAnswer ServedLibrary::track(std::string_view id,
                                 const std::function<std::string(std::string_view id)>& mediaAddress) const {
    OVMediaObjectPtr object = trackNamed(id);
    if (!object) return errorAnswer(404, "no such track");
    const OVMediaObject& t = *object;
    std::string out = "{";
    // Ends in a comma, so another member has to follow each use; the last member of the object is
    // written without it.
    auto field = [&](std::string_view name, TrackColumn column) {
        ov::plist::appendJsonString(out, name);
        out += ':';
        appendColumnJson(out, t, column);
        out += ',';
    };
    field("id", TrackColumn::ID);
    field("title", TrackColumn::Name);
    field("artist", TrackColumn::Artist);
    field("album", TrackColumn::Album);
    field("albumArtist", TrackColumn::AlbumArtist);
    field("year", TrackColumn::Year);
    field("genre", TrackColumn::Genre);
    field("time", TrackColumn::Time);
    field("kind", TrackColumn::Kind);
    out += "\"size\":";
    // Taken from the track's own value as a whole number of bytes and not through a column. It
    // stays empty when the value is no integer.
    std::optional<double> size;
    if (std::optional<std::int64_t> bytes = trackKeyValue(t, TrackKey::Size).asInteger()) size = *bytes;
    appendJsonNumber(out, size);
    out += ',';
    field("rating", TrackColumn::Rating);
    field("plays", TrackColumn::Plays);
    const TrackFile file = trackFile(t);
    ov::plist::appendJsonKeyText(out, "location", file.path);
    out += ",\"present\":";
    out += file.present ? "true" : "false";
    out += ',';
    ov::plist::appendJsonKeyText(out, "mime", file.mime);
    out += ",\"playable\":";
    // The checks run from left to right, so the type is read only when there is one. The && bind
    // tighter than the ?:, so all three decide between true and false.
    out += file.present && file.mime && browserPlays(*file.mime) ? "true" : "false";
    out += ',';
    // The caller supplies the function that makes the address, so this class needs to know nothing
    // of tokens or keys. The address is given even when the file is not present; "present" and
    // "playable" tell the page whether to use it.
    ov::plist::appendJsonKeyText(out, "media", mediaAddress(id));
    out += '}';
    return jsonAnswer(std::move(out));
}

// Finds the menu for menu() and perform() alike, so both refuse the same questions in the same
// way. When it returns null, refusal holds the answer to send.
ov::platform::MenuPtr ServedLibrary::menuFor(std::string_view key, std::string_view track, ServeAnswer& refusal) const {
    auto* menus = _host.manager().contextMenus();
    if (!menus) {
        refusal = errorAnswer(422, "the plug-in offers no context menus");
        return nullptr;
    }
    OVMediaGroupPtr group = key.empty() ? nullptr : groupNamed(key);
    // An empty key means that no group was named, which is fine for a track. A key that was given
    // but is no longer valid is refused, even if the track could be found without it.
    if (!key.empty() && !group) {
        refusal = errorAnswer(409, "that group is not in the current tree");
        return nullptr;
    }
    ov::platform::MenuPtr menu;
    if (!track.empty()) {
        OVMediaObjectPtr object = trackNamed(track);
        if (!object) {
            refusal = errorAnswer(404, "no such track");
            return nullptr;
        }
        // With a track the group is only the context the menu is asked in, and may be null.
        menu = menus->contextMenuForMediaObject(object, group);
    } else if (group) {
        menu = menus->contextMenuForMediaGroup(group);
    } else {
        refusal = errorAnswer(400, "needs a group or a track");
        return nullptr;
    }
    if (!menu) refusal = errorAnswer(404, "the plug-in gave no menu");
    return menu;
}

ServeAnswer ServedLibrary::menu(std::string_view group, std::string_view track) const {
    ServeAnswer refusal;
    ov::platform::MenuPtr menu = menuFor(group, track, refusal);
    if (!menu) return refusal;
    std::string out = "{\"title\":";
    ov::plist::appendJsonString(out, menu->title());
    out += ",\"items\":[";
    std::size_t i = 0;
    for (const auto& item : menu->items()) {
        if (i) out += ',';
        // The index is the item's position in the menu, which is what perform() expects back.
        out += "{\"index\":" + std::to_string(i++) + ",\"title\":";
        ov::plist::appendJsonString(out, item.title());
        out += ",\"enabled\":";
        out += item.isEnabled() ? "true" : "false";
        out += '}';
    }
    out += "]}";
    return jsonAnswer(std::move(out));
}

ServeAnswer ServedLibrary::perform(std::string_view group, std::string_view track, std::size_t index) {
    ServeAnswer refusal;
    // The menu is asked for anew rather than kept from menu(), so index counts in the menu as the
    // plug-in gives it now. It may have become shorter, hence the check below.
    ov::platform::MenuPtr menu = menuFor(group, track, refusal);
    if (!menu) return refusal;
    if (index >= menu->items().size()) return errorAnswer(404, "the menu has no such item");
    // Lines reported before this action must not be taken for its effects. The reporter set up in
    // the constructor fills the list again while perform() runs.
    _reports.clear();
    const bool performed = menu->items()[index].perform();
    std::string out = "{\"performed\":";
    // The plug-in reports nothing back; no request of the host shows it had nothing to act on.
    out += performed && !_reports.empty() ? "true" : "false";
    out += ",\"dryRun\":";
    out += _dryRun ? "true" : "false";
    out += ",\"requests\":[";
    for (std::size_t i = 0; i < _reports.size(); ++i) {
        if (i) out += ',';
        ov::plist::appendJsonString(out, _reports[i]);
    }
    out += "]}";
    _reports.clear();
    return jsonAnswer(std::move(out));
}

// Has the plug-in write to a pasteboard of our own and answers with the result as a download: the
// given tracks, or the whole group with the groups below it when no track is given. The group must
// be valid in both cases, though the tracks are looked up in the whole tree.
ServeAnswer ServedLibrary::copy(std::string_view key, const std::vector<std::string>& tracks, bool libraryFile) const {
    auto* manager = dynamic_cast<OVMelvanoMediaManager*>(&_host.manager());
    if (!manager) return errorAnswer(422, "the plug-in writes no pasteboard data");
    OVMediaGroupPtr group = groupNamed(key);
    if (!group) return errorAnswer(409, "that group is not in the current tree");
    ov::platform::Pasteboard pasteboard{"ovbrowse serve"};
    if (tracks.empty()) {
        std::vector<OVMediaGroupPtr> groups;
        // Shared through the whole descent to record the groups already met.
        std::unordered_set<const OVMediaGroup*> seen;
        appendWithDescendants(group, groups, seen);
        (void)manager->writeMediaGroups(groups, pasteboard);
    } else {
        std::vector<OVMediaObjectPtr> objects;
        for (const std::string& id : tracks) {
            OVMediaObjectPtr object = trackNamed(id);
            // One unknown ID refuses the whole copy. Nothing has been written to the pasteboard
            // yet.
            if (!object) return errorAnswer(404, "no such track");
            objects.push_back(std::move(object));
        }
        (void)manager->writeMediaObjects(objects, pasteboard);
    }
    // The results of the write calls above are ignored on purpose: whether the player's data is
    // there decides.
    const std::optional<std::string> flavor = pasteboard.dataForType(OVMelvanoPasteboardFlavorType);
    if (!flavor) return errorAnswer(422, "the plug-in put none of the player's data on the pasteboard");
    ServeAnswer a;
    a.contentType = "application/xml";
    // The library file is made from that one type of data, while the pasteboard file is encoded
    // from the pasteboard as a whole.
    if (libraryFile) {
        a.body = asLibraryFile(*flavor);
        a.downloadName = "Library.xml";
    } else {
        a.body = ov::platform::encodePasteboardFile(pasteboard);
        a.downloadName = "Pasteboard.plist";
    }
    return a;
}

ServeAnswer ServedLibrary::exportPlaylist(std::string_view key, std::string_view formatName) const {
    const std::optional<PlaylistFormat> format = playlistFormatNamed(formatName);
    if (!format) return errorAnswer(400, "format is m3u8, xspf or plist");
    OVMediaGroupPtr group = groupNamed(key);
    if (!group) return errorAnswer(409, "that group is not in the current tree");
    // The full name is needed: inside this method, exportPlaylist alone would find the member and
    // not the function of the namespace.
    ov::platform::Expected<std::string> text = ov::app::browse::exportPlaylist(_host.manager(), group, *format, {});
    // Here the group and the format are known to be good, so the failure lies in the export
    // itself, and its message is passed on to the page.
    if (!text) return errorAnswer(422, text.message());
    ServeAnswer a;
    a.body = std::move(*text);
    a.contentType = std::string(playlistMimeType(*format));
    std::vector<std::string> taken;
    a.downloadName = playlistFileName(group->name().value_or(""), playlistExtension(*format), taken);
    return a;
}

// Only finds the track and makes no picture. When it returns null, refusal holds the 404 to send,
// with different words for a missing artwork library and an unknown track.
OVMediaObjectPtr ServedLibrary::artworkTrack(std::string_view id, ServeAnswer& refusal) const {
    auto* provider = _host.manager().artwork();
    // The interface alone is not enough: the plug-in must also have loaded the framework it gets
    // pictures from.
    if (!provider || !_host.description().loadedMelvanoArtworkFramework()) {
        refusal = errorAnswer(404, "no artwork library is bound");
        return nullptr;
    }
    OVMediaObjectPtr track = trackNamed(id);
    if (!track) refusal = errorAnswer(404, "no such track");
    return track;
}

}  // namespace ov::app::browse
