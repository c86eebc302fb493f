//===- Paste.cpp - ovbrowse paste: a pasteboard file read back through the plug-in ---*- C++ -*-===//
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_set>

#include "app/ovbrowse/BrowseHost.h"
#include "app/ovbrowse/CommandArguments.h"
#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/Output.h"
#include "app/ovbrowse/TreeOutput.h"
#include "host/OVMediaManagerExchange.h"
#include "platform/Clipboard.h"
#include "platform/PasteboardFile.h"
#include "platform/plist/PlistReader.h"

namespace ovbrowse {
namespace {

struct PasteArguments {
    std::optional<std::string> input;
    std::optional<std::string> library;
    bool json = false;
    bool clipboard = false;
};

// The table of tool() has checked the options; this takes their values.
std::optional<std::string> parse(const Options& options, PasteArguments& a) {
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
std::string whyNoGroups(const ov::platform::OVPasteboard& pasteboard) {
    const std::optional<std::string> data = pasteboard.dataForType(OVMelvanoPasteboardFlavorType);
    if (!data)
        return "the pasteboard holds none of the player's data (" +
               ov::platform::mimeTypeForPasteboardType(OVMelvanoPasteboardFlavorType) + ")";
    ov::plist::ReadResult read = ov::plist::readMemory(*data);
    if (!read) return "the player's data is damaged: " + read.error.describe();
    return "the player's data holds no playlists";
}

// --json owns standard output, on failure too.
int fail(const PasteArguments& a, const std::string& message) {
    if (a.json) {
        std::string out;
        appendTreeJson(out, TreeView{});
        out += '\n';
        (void)writeToStdout(out);
    }
    return failure("paste", message);
}

}  // namespace

int runPaste(const Options& options) {
    PasteArguments a;
    if (std::optional<std::string> error = parse(options, a)) return usageError("paste", *error);

    std::string error;
    ov::platform::OVPasteboard pasteboard{std::string(ov::platform::OVGeneralPasteboard)};
    if (a.clipboard) {
        const std::string type(OVMelvanoPasteboardFlavorType);
        std::optional<std::string> data = ov::platform::pasteFromClipboard(
            ov::platform::mimeTypeForPasteboardType(type), ov::platform::kPasteboardFileSizeLimit, &error);
        if (!data) return fail(a, error);
        pasteboard.declareTypes({type}, nullptr);
        pasteboard.setData(std::move(*data), type);
    } else {
        std::optional<std::string> bytes =
            ov::platform::readBoundedInput(a.input.value_or("-"), ov::platform::kPasteboardFileSizeLimit, &error);
        if (!bytes) return fail(a, error);
        if (!ov::platform::decodePasteboardFile(std::move(*bytes), pasteboard, nullptr, &error)) return fail(a, error);
    }

    BrowseHost host("paste");
    if (!host.start(a.library, /*showExample=*/false)) return fail(a, "cannot start the plug-in");
    auto* exchange = dynamic_cast<OVMediaManagerExchange*>(&host.manager());
    if (!exchange) return fail(a, "the plug-in reads no pasteboard data");
    std::optional<std::vector<OVMediaGroupPtr>> groups = exchange->mediaGroupsFromPasteboard(pasteboard);
    if (!groups || groups->empty()) return fail(a, whyNoGroups(pasteboard));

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
        appendTreeOutline(out, view, {.withObjects = true, .typeIdentifiers = options.kinds, .headings = false});
    }
    if (!writeToStdout(out)) return failure("paste", std::string("cannot write the output: ") + std::strerror(errno));
    return kExitSuccess;
}

}  // namespace ovbrowse
