//===- Paste.cpp - ovbrowse paste: a pasteboard file read back through the plug-in ---*- C++ -*-===//
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/host/BrowseHost.h"
#include "app/ovbrowse/host/CommandArguments.h"
#include "app/ovbrowse/host/CommandFailure.h"
#include "app/ovbrowse/host/Output.h"
#include "app/ovbrowse/host/TreeOutput.h"
#include "host/OVMediaManagerExchange.h"
#include "platform/desktop/Clipboard.h"
#include "platform/plist/PlistReader.h"
#include "platform/services/PasteboardFile.h"

namespace ov::app::browse {
namespace {

// An empty input means that no FILE was given; runPaste then reads "-".
struct PasteArguments {
    std::optional<std::string> input;
    std::optional<std::string> library;
    bool json = false;
    bool clipboard = false;
};

// The table of tool() has checked the options; this takes their values.
std::optional<std::string> parse(const CommandOptions& options, PasteArguments& a) {
    const ov::app::CommandLine& line = options.line;
    if (!line.operands.empty()) a.input = line.operands[0];
    a.library = options.library;
    a.json = options.json;
    a.clipboard = line.has("clipboard");
    if (a.clipboard && a.input) return "--clipboard and FILE cannot be used together";
    return std::nullopt;
}

// Why the plug-in read nothing from a pasteboard that has the flavor: the reader's own
// account of the data.
std::string whyNoGroups(const ov::platform::Pasteboard& pasteboard) {
    const std::optional<std::string> data = pasteboard.dataForType(OVMelvanoPasteboardFlavorType);
    if (!data)
        return "the pasteboard holds none of the player's data (" +
               ov::platform::mimeTypeForPasteboardType(OVMelvanoPasteboardFlavorType) + ")";
    ov::plist::ReadResult read = ov::plist::readMemory(*data);
    if (!read) return "the player's data is damaged: " + read.error.describe();
    return "the player's data holds no playlists";
}

// What a person pastes by mistake is mostly text: its first bytes are printable UTF-8
// (or line ends and tabs) and begin no property list.
bool looksLikeText(std::string_view bytes) {
    constexpr std::size_t kSniffed = 4096;
    const std::string_view head = bytes.substr(0, kSniffed);
    if (head.empty() || head.starts_with("bplist")) return false;
    const std::size_t first = head.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && head[first] == '<') return false;
    return std::none_of(head.begin(), head.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 && b != '\t' && b != '\n' && b != '\r';
    });
}

// A library file read as a pasteboard file: a dictionary of the library's keys.
bool isLibraryFile(const ov::plist::Value& root) {
    return root.is(ov::plist::Type::Dictionary) && (root.get(OVMelvanoTracksKey).is(ov::plist::Type::Dictionary) ||
                                                    root.get(OVMelvanoPlaylistsKey).is(ov::plist::Type::Array));
}

// The pasteboard file of input ("-": standard input) on pasteboard; the failure otherwise.
std::optional<CommandFailure> readPasteboardFile(const std::string& input, ov::platform::Pasteboard& pasteboard) {
    ov::platform::Expected<std::string> bytes =
        ov::platform::readBoundedInput(input, ov::platform::kPasteboardFileSizeLimit);
    if (!bytes) return CommandFailure{kBadInput, bytes.message()};
    const std::string source = input == "-" ? std::string("standard input") : input;
    const bool text = looksLikeText(*bytes);
    const ov::plist::ReadResult read = ov::plist::readBuffer(std::move(*bytes));
    if (!read) {
        if (text) return CommandFailure{kBadInput, source + " holds text, not the player's data"};
        return CommandFailure{kBadInput, "not a pasteboard file: " + read.error.describe()};
    }
    if (isLibraryFile(read.root()))
        return CommandFailure{kBadInput, "this is a library file: use `ovbrowse tree --library " +
                                             (input == "-" ? std::string("FILE") : input) + "`"};
    if (ov::platform::Expected<void> decoded = ov::platform::decodePasteboardFile(read.root(), pasteboard, nullptr);
        !decoded)
        return CommandFailure{kBadInput, decoded.message()};
    return std::nullopt;
}

// The player's flavor from the desktop's clipboard on pasteboard; the failure otherwise.
std::optional<CommandFailure> readClipboard(ov::platform::Pasteboard& pasteboard) {
    const std::string type(OVMelvanoPasteboardFlavorType);
    ov::platform::Expected<std::string> data = ov::platform::pasteFromClipboard(
        ov::platform::mimeTypeForPasteboardType(type), ov::platform::kPasteboardFileSizeLimit);
    if (!data) {
        // Text copied from anywhere else is what a clipboard holds most of the time.
        constexpr std::uint64_t kTextSniffLimit = 1 << 20;
        if (ov::platform::pasteFromClipboard("text/plain", kTextSniffLimit))
            return CommandFailure{kBadInput, "the clipboard holds text, not the player's data"};
        return CommandFailure{kBadInput, data.message()};
    }
    // xclip hands over what the clipboard holds whatever type was asked for.
    if (looksLikeText(*data)) return CommandFailure{kBadInput, "the clipboard holds text, not the player's data"};
    pasteboard.declareTypes({type}, nullptr);
    pasteboard.setData(std::move(*data), type);
    return std::nullopt;
}

// --json owns standard output, on failure too.
// told: the error line is out already (the host's start prints its own).
int fail(const PasteArguments& a, const CommandFailure& failure, bool told = false) {
    if (a.json) writeFailedTreeDocument(TreeView{}, failure);
    return told ? kExitFailure : reportFailure("paste", failure);
}

}  // namespace

int runPaste(const CommandOptions& options) {
    PasteArguments a;
    if (std::optional<std::string> error = parse(options, a)) return usageError("paste", *error);

    ov::platform::Pasteboard pasteboard{std::string(ov::platform::GeneralPasteboard)};
    if (std::optional<CommandFailure> failed =
            a.clipboard ? readClipboard(pasteboard) : readPasteboardFile(a.input.value_or("-"), pasteboard))
        return fail(a, *failed);

    BrowseHost host("paste");
    if (!host.start(a.library, /*showExample=*/false)) return fail(a, host.startFailure(), /*told=*/true);
    auto* exchange = host.manager().exchange();
    if (!exchange) return fail(a, {kUnsupported, "the plug-in reads no pasteboard data"});
    std::optional<std::vector<OVMediaGroupPtr>> groups = exchange->mediaGroupsFromPasteboard(pasteboard);
    if (!groups || groups->empty()) return fail(a, {kBadInput, whyNoGroups(pasteboard)});

    // The walk's list is flat; the groups that nobody here holds stand under one root.
    std::unordered_set<std::string_view> ids;
    for (const auto& group : *groups)
        if (group->ID()) ids.insert(*group->ID());
    auto root = std::make_shared<OVMediaGroup>(&OVMelvanoRootGroupTypeIdentifier);
    root->setName(std::string("Pasteboard"));
    for (const auto& group : *groups)
        if (!group->parentID() || !ids.count(*group->parentID())) root->addChildGroup(group);
    TreeView view;
    view.root = std::move(root);

    std::string out;
    if (a.json) {
        appendTreeJson(out, view);
        out += '\n';
    } else {
        appendTreeOutline(out, view,
                          {.withObjects = true, .typeIdentifiers = options.line.has("kinds"), .headings = false});
    }
    if (!writeToStdout(out)) return outputFailure("paste");
    return kExitSuccess;
}

}  // namespace ov::app::browse
