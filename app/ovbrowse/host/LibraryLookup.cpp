//===- LibraryLookup.cpp - groups and tracks of the published tree, as a user names them ---*- C++ -*-===//
#include "app/ovbrowse/host/LibraryLookup.h"

#include <algorithm>
#include <cctype>

#include "host/OVConstants.h"
#include "host/OVMediaGroupWalk.h"
#include "platform/plist/PlistReader.h"
#include "platform/system/URL.h"

namespace ov::app::browse {
namespace {

// Resolves what a user typed to a group or track of the tree, and explains a track that cannot be
// found. Groups are matched by persistent ID and then by a path of names, tracks by either of
// their IDs. When a track lookup fails, noTrack goes back to the library file, finds the raw
// record by the same ID rules and tests it for a reason to be left out. Persistent IDs compare
// without regard to ASCII case, names exactly.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

OVMediaGroupPtr findGroup(const OVMediaManager& manager, std::string_view group) {
    const OVMediaGroupPtr root = manager.rootMediaGroup();
    if (!root || group.empty()) return nullptr;
    // IDs are tried over the whole tree before any name, so a text that is one playlist's ID and
    // another's name finds the first.
    for (const OVMediaGroupPtr& candidate : manager.mediaGroups()) {
        std::optional<std::string_view> id = candidate->attributeForKey(OVMelvanoPlaylistPersistentIDKey).asString();
        if (id && sameIgnoringCase(*id, group)) return candidate;
    }
    OVMediaGroupPtr current = root;
    std::string_view rest = group;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        // The last name leaves rest empty and ends the loop. "Mixtapes/Summer" takes two rounds;
        // "Mixtapes/" takes one and finds Mixtapes.
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        const auto& children = current->childGroups();
        auto it = std::find_if(children.begin(), children.end(),
                               [&](const OVMediaGroupPtr& child) { return child && child->name() == name; });
        if (it == children.end()) {
            // One unmatched level fails the whole path; the nearest ancestor is not returned in
            // its place.
            current = nullptr;
            break;
        }
        current = *it;
    }
    if (current) return current;
    // The root's name is compared last and with the whole text, so a child that bears the root's
    // name wins over the root.
    return root->name() == group ? root : nullptr;
}

OVMediaObjectPtr findTrack(const OVMediaManager& manager, std::string_view id) {
    if (id.empty()) return nullptr;
    for (const OVMediaObjectPtr& object : manager.mediaObjects()) {
        const ov::plist::Value trackID = object->sourceProperties().value().get(OVMelvanoTrackIDKey);
        // The number is compared as decimal text, which spares parsing the user's input: "42"
        // finds track 42, "042" does not.
        if (auto number = trackID.asInteger(); number && std::to_string(*number) == id) return object;
        if (auto text = object->textForKey(OVMelvanoPersistentIDKey); text && sameIgnoringCase(*text, id))
            return object;
    }
    return nullptr;
}

bool groupHolds(const OVMediaGroup& group, const OVMediaObject& object) {
    bool found = false;
    OVMediaGroupWalk walk = OVMediaGroupWalk::eachGroupOnce();
    walk.walk(
        &group,
        [&](const OVMediaGroup& g, const OVGroupPlace&) {
            const auto& objects = g.mediaObjects();
            // Compares addresses: another object with the same track ID does not count. Once found
            // is set, the short circuit spares later groups the scan.
            found = found || std::any_of(objects.begin(), objects.end(),
                                         [&](const OVMediaObjectPtr& o) { return o.get() == &object; });
            return !found;
        },
        [](const OVMediaGroup&, const OVGroupPlace&) {});
    return found;
}

namespace {

// The track record of the library whose Track ID or persistent ID is id.
ov::plist::Value trackRecord(const ov::plist::Value& tracks, std::string_view id) {
    // Goes by the IDs inside each record, not by the dictionary's keys, as findTrack does with the
    // published tracks.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const ov::plist::Value track = tracks.valueAt(i);
        const auto number = track.get(OVMelvanoTrackIDKey).asInteger();
        const auto persistent = track.get(OVMelvanoPersistentIDKey).asString();
        if ((number && std::to_string(*number) == id) || (persistent && sameIgnoringCase(*persistent, id)))
            return track;
    }
    return {};
}

// The plug-in's reasons for leaving a track out, in the order it tests them.
std::optional<std::string_view> whyLeftOut(const ov::plist::Value& track) {
    const std::optional<std::string_view> location = track.get("Location").asString();
    if (!location) return "a track without a file location is not shown";
    const auto scheme = ov::platform::URL::schemeLengthOf(*location);
    // The scheme is checked for presence before it is used: "/Music/a.mp3" has none and gets the
    // same answer as an http URL.
    if (!scheme || !ov::platform::URL::isFileScheme(location->substr(0, *scheme)))
        return "a track whose location is not a file URL (a stream, a shop's link) is not shown";
    if (location->ends_with(".aa")) return "an audiobook in a protected format is not shown";
    if (location->ends_with(".nvf")) return "a video in the player's own format is not shown";
    if (!track.get(OVMelvanoTrackIDKey).asInteger()) return "a track without a Track ID is not shown";
    return std::nullopt;
}

}  // namespace

std::string noTrack(const std::optional<std::string>& libraryPath, std::string_view id) {
    std::string message = "no track " + std::string(id);
    // Without a library path or an ID there is nothing to look up, so the file is not read.
    if (!libraryPath || libraryPath->empty() || id.empty()) return message;
    const ov::plist::ReadResult read = ov::plist::readFile(*libraryPath);
    const ov::plist::Value track = trackRecord(read.root().get(OVMelvanoTracksKey), id);
    // A record that was not found is no dictionary and adds nothing; one that passes every test of
    // whyLeftOut leaves the plain message too.
    if (track.is(ov::plist::Type::Dictionary))
        if (std::optional<std::string_view> why = whyLeftOut(track)) message += ": " + std::string(*why);
    return message;
}

}  // namespace ov::app::browse
