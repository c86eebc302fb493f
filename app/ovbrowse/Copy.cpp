//===- Copy.cpp - ovbrowse copy: groups or tracks as a pasteboard file ---*- C++ -*-===//
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>

#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/host/BrowseHost.h"
#include "app/ovbrowse/host/CommandArguments.h"
#include "app/ovbrowse/host/CopyOut.h"
#include "app/ovbrowse/host/LibraryLookup.h"
#include "app/ovbrowse/host/Output.h"
#include "app/ovbrowse/host/TreeOutput.h"
#include "host/OVMelvanoMediaManager.h"
#include "platform/desktop/Clipboard.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistWriter.h"
#include "platform/services/PasteboardFile.h"
#include "platform/system/Files.h"

namespace ov::app::browse {
namespace {

// Once parse has returned no error, exactly one of groups and tracks is filled, and clipboard is
// never set together with output. runCopy relies on both when it picks a branch.
struct CopyArguments {
    std::vector<std::string> groups;
    std::vector<std::string> tracks;
    std::optional<std::string> output;
    std::optional<std::string> library;
    bool libraryFile = false;
    bool clipboard = false;
};

// The table of tool() has checked the options; this takes their values.
std::optional<std::string> parse(const CommandOptions& options, CopyArguments& a) {
    const ov::app::CommandLine& line = options.line;
    a.groups = line.operands;
    a.tracks = line.values("track");
    // An empty ID is refused here, before the library is loaded, so that findTrack is never asked
    // for one.
    for (const std::string& track : a.tracks)
        if (track.empty()) return "--track needs a Track ID or a persistent ID";
    a.output = line.value("output");
    // Only a name given as empty is an error. With no -o at all, output stays unset, which runCopy
    // treats like "-".
    if (a.output && a.output->empty()) return "-o needs a file (or - for standard output)";
    a.library = options.library;
    a.libraryFile = line.has("library-file");
    a.clipboard = line.has("clipboard");
    // The two tests are equal when both lists are empty or both are filled, so a bare "copy" and
    // "copy Rock --track 12" get the same message.
    if (a.groups.empty() == a.tracks.empty()) return "needs either GROUP... or --track ID...";
    if (a.clipboard && a.output) return "--clipboard and -o cannot be used together";
    return std::nullopt;
}

}  // namespace

// A folder is copied with what it holds: the group, then the groups below it, depth first,
// each once, so that pasting rebuilds the folder.
void appendWithDescendants(const OVMediaGroupPtr& top, std::vector<OVMediaGroupPtr>& out,
                           std::unordered_set<const OVMediaGroup*>& seen) {
    // An explicit stack takes the place of recursion, so deeply nested folders do not use up the
    // call stack.
    std::vector<OVMediaGroupPtr> stack{top};
    while (!stack.empty()) {
        OVMediaGroupPtr group = std::move(stack.back());
        stack.pop_back();
        // The mark is set when a group is taken off the stack, before its children are pushed. A
        // group reached by a second way is dropped along with its subtree, and a loop among groups
        // would still end.
        if (!group || !seen.insert(group.get()).second) continue;
        const auto& children = group->childGroups();
        // Pushed last to first, because the stack hands back the newest entry. For children X and
        // Y, X is popped first, and everything below X is written before Y.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
        out.push_back(std::move(group));
    }
}

// A library file begins with its master playlist, which the plug-in makes the root of a
// tree; the flavor has none, so that its first group would take that place. One listing
// every track goes first, unless the copy holds the master already.
std::string asLibraryFile(const std::string& flavor) {
    ov::plist::ReadResult read = ov::plist::readMemory(flavor);
    const ov::plist::Value library = read.root();
    const ov::plist::Value playlists = library.get(OVMelvanoPlaylistsKey);
    // Data that is not a dictionary goes back unchanged, as does a library whose first playlist is
    // marked Master. A missing Master key counts as false.
    if (!library.is(ov::plist::Type::Dictionary) || playlists.at(0).get("Master").asBoolean().value_or(false))
        return flavor;
    ov::plist::MutableValue items = ov::plist::MutableValue::array();
    const ov::plist::Value tracks = library.get(OVMelvanoTracksKey);
    // Each item is a dictionary holding only the track's ID, taken from the track's own entry and
    // not from the key it is stored under.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        ov::plist::MutableValue item = ov::plist::MutableValue::dictionary();
        item.set(OVMelvanoTrackIDKey, ov::plist::MutableValue::copyOf(tracks.valueAt(i).get(OVMelvanoTrackIDKey)));
        items.append(std::move(item));
    }
    ov::plist::MutableValue master = ov::plist::MutableValue::dictionary();
    master.set(OVMelvanoNameKey, ov::plist::MutableValue::string("Library"));
    master.set("Master", ov::plist::MutableValue::boolean(true));
    master.set(OVMelvanoPlaylistPersistentIDKey, ov::plist::MutableValue::string("Library"));
    master.set(OVMelvanoVisibleKey, ov::plist::MutableValue::boolean(false));
    master.set(OVMelvanoPlaylistItemsKey, std::move(items));
    ov::plist::MutableValue list = ov::plist::MutableValue::array();
    list.append(std::move(master));
    // The copied playlists keep their order behind the new one: the playlist at index 0 moves to
    // 1, and so on.
    for (std::size_t i = 0; i < playlists.size(); ++i) list.append(ov::plist::MutableValue::copyOf(playlists.at(i)));
    ov::plist::MutableValue file = ov::plist::MutableValue::dictionary();
    // The other keys are copied as they stand and in their order; only the playlists' value is
    // replaced by the longer list.
    for (std::size_t i = 0; i < library.size(); ++i)
        file.set(library.keyAt(i), library.keyAt(i) == OVMelvanoPlaylistsKey
                                       ? std::move(list)
                                       : ov::plist::MutableValue::copyOf(library.valueAt(i)));
    return ov::plist::writeXml(ov::plist::buildHandle(file).value());
}

// Whatever the destination, the plug-in first writes the selection to one pasteboard object, and
// the result is taken from there. Bad arguments give the usage exit; every later failure gives the
// failure exit.
int runCopy(const CommandOptions& options) {
    CopyArguments a;
    if (std::optional<std::string> error = parse(options, a)) return usageError("copy", *error);

    BrowseHost host("copy");
    if (!host.start(a.library, /*showExample=*/true)) return kExitFailure;
    // A false result does not stop the command by itself: what counts is whether a root is there,
    // and ended only helps noTree word the message.
    const bool ended = host.loadAndWait();
    const TreeView view = takeTreeView(host.manager(), host.description());
    if (!view.root) return failure("copy", host.noTree(ended).message);
    // writeMediaGroups and writeMediaObjects are called on this class, so any other manager ends
    // the command here.
    auto* manager = dynamic_cast<OVMelvanoMediaManager*>(&host.manager());
    if (!manager) return failure("copy", "the plug-in writes no pasteboard data");

    ov::platform::Pasteboard pasteboard{std::string(ov::platform::GeneralPasteboard)};
    if (!a.groups.empty()) {
        std::vector<OVMediaGroupPtr> groups;
        // One set serves all the names on the command line. If folder A holds B, "copy A B" gives
        // A, B, and the second B adds nothing.
        std::unordered_set<const OVMediaGroup*> seen;
        for (const std::string& name : a.groups) {
            OVMediaGroupPtr group = findGroup(host.manager(), name);
            // One unknown name ends the command before anything is written to the pasteboard, so
            // there is no partial copy.
            if (!group)
                return failure("copy", "no group " + name + " (a persistent ID, or a path of names below the root)");
            appendWithDescendants(group, groups, seen);
        }
        (void)manager->writeMediaGroups(groups, pasteboard);
    } else {
        std::vector<OVMediaObjectPtr> objects;
        // Tracks keep the order of the command line, and an ID given twice is passed on twice, as
        // no set filters them.
        for (const std::string& id : a.tracks) {
            OVMediaObjectPtr object = findTrack(host.manager(), id);
            if (!object) return failure("copy", noTrack(host.description().dBasePath(), id));
            objects.push_back(std::move(object));
        }
        (void)manager->writeMediaObjects(objects, pasteboard);
    }

    // The results of the write calls above are dropped; whether the flavor can be read back
    // decides if the copy worked.
    const std::optional<std::string> flavor = pasteboard.dataForType(OVMelvanoPasteboardFlavorType);
    if (!flavor) return failure("copy", "the plug-in put none of the player's data on the pasteboard");
    if (a.clipboard) {
        // The tools carry one type per call: the player's flavor is the one a paste reads.
        const std::string mime = ov::platform::mimeTypeForPasteboardType(OVMelvanoPasteboardFlavorType);
        if (ov::platform::Expected<void> copied = ov::platform::copyToClipboard(mime, *flavor); !copied)
            return failure("copy", copied.message());
        return kExitSuccess;
    }
    // A library file is built from the player's flavor alone, while the pasteboard file is encoded
    // from the whole pasteboard object.
    const std::string bytes = a.libraryFile ? asLibraryFile(*flavor) : ov::platform::encodePasteboardFile(pasteboard);
    if (!a.output || *a.output == "-") {
        if (!writeToStdout(bytes)) return outputFailure("copy");
        return kExitSuccess;
    }
    if (!ov::platform::writeFileAtomically(*a.output, bytes))
        return failure("copy", "cannot write " + *a.output + ": " + std::strerror(errno));
    return kExitSuccess;
}

}  // namespace ov::app::browse
