//===- List.cpp - ovbrowse ls and show: a group's items, and one item whole ---*- C++ -*-===//
#include <cstdio>
#include <string>

#include "app/common/TerminalText.h"
#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/host/BrowseHost.h"
#include "app/ovbrowse/host/CommandArguments.h"
#include "app/ovbrowse/host/CommandFailure.h"
#include "app/ovbrowse/host/ItemRecord.h"
#include "app/ovbrowse/host/LibraryLookup.h"
#include "app/ovbrowse/host/Output.h"
#include "app/ovbrowse/host/TrackFacts.h"
#include "host/OVConstants.h"
#include "platform/plist/PlistJson.h"

namespace ov::app::browse {
namespace {

// With --json-lines the first line goes out at once, then the output in blocks of this
// many lines, so that a pipe sees the first before the last is made.
constexpr std::size_t kLinesPerFlush = 256;

// ls's columns when --fields names none.
const std::vector<std::string>& listFields() {
    static const std::vector<std::string> fields = {"entry", "id", "name", "artist", "album"};
    return fields;
}

enum class Shape { Text, Json, JsonLines };

// The document a script sees when the command failed: its format and the error.
int fail(const std::string& command, Shape shape, const CommandFailure& failure, bool told = false) {
    if (shape != Shape::Text) {
        std::string out = "{\"format\":";
        ov::plist::appendJsonString(out, kJsonFormat);
        out += '}';
        appendJsonError(out, failure);
        out += '\n';
        (void)writeToStdout(out);
    }
    return told ? kExitFailure : reportFailure(command, failure);
}

// Loads the library; a failure is reported (with its document) and gives no tree.
bool load(BrowseHost& host, const CommandOptions& options, Shape shape, int& status) {
    if (!host.start(options.library, /*showExample=*/shape == Shape::Text)) {
        status = fail(options.command, shape, host.startFailure(), /*told=*/true);
        return false;
    }
    const bool ended = host.loadAndWait();
    if (!host.manager().rootMediaGroup()) {
        status = fail(options.command, shape, host.noTree(ended));
        return false;
    }
    return true;
}

}  // namespace

int runList(const CommandOptions& options) {
    const ov::app::CommandLine& line = options.line;
    const Shape shape = line.has("json-lines") ? Shape::JsonLines : options.json ? Shape::Json : Shape::Text;
    if (line.has("json-lines") && options.json) return usageError("ls", "--json and --json-lines do not go together");
    auto fields = fieldsFrom(options, nullptr);
    if (!fields) return usageError("ls", fields.message());

    BrowseHost host("ls");
    int status = kExitFailure;
    if (!load(host, options, shape, status)) return status;
    const std::string& name = line.operands.at(0);
    const OVMediaGroupPtr group = findGroup(host.manager(), name);
    if (!group)
        return fail("ls", shape,
                    {kNotFound, "no group " + name + " (a persistent ID, or a path of names below the root)"});

    const std::vector<std::string>* chosen = *fields ? &**fields : nullptr;
    std::string out;
    std::size_t lines = 0;
    bool written = true;
    // One item: a line of its own (text or JSON), or an element of the document's arrays.
    auto item = [&](const ItemRecord& record, bool& first) {
        if (shape == Shape::Text) {
            appendRecordLine(out, record, chosen ? *chosen : listFields());
        } else if (shape == Shape::JsonLines) {
            appendRecordJson(out, record, chosen, /*withFormat=*/true);
            out += '\n';
        } else {
            if (!first) out += ',';
            appendRecordJson(out, record, chosen, /*withFormat=*/false);
        }
        first = false;
        if (shape != Shape::Json && (++lines == 1 || lines % kLinesPerFlush == 0)) {
            written = written && writeToStdout(out);
            out.clear();
        }
    };
    if (shape == Shape::Json) {
        out = "{\"format\":";
        ov::plist::appendJsonString(out, kJsonFormat);
        out += ",\"group\":";
        appendRecordJson(out, groupRecord(*group), chosen, false);
        out += ",\"groups\":[";
    }
    bool first = true;
    for (const OVMediaGroupPtr& child : group->childGroups())
        if (child) item(groupRecord(*child), first);
    if (shape == Shape::Json) out += "],\"tracks\":[";
    first = true;
    TrackFactReader facts;
    for (const OVMediaObjectPtr& object : group->mediaObjects())
        if (object) item(trackRecord(*object, facts), first);
    if (shape == Shape::Json) out += "]}\n";
    if (!(written && writeToStdout(out))) return outputFailure("ls");
    return kExitSuccess;
}

namespace {

// show's --fields may name any key of the item's own dictionary too ("Bit Rate").
bool anyKey(std::string_view) { return true; }

// A dictionary value in a line: texts as they are, anything else as its JSON.
std::string propertyText(const ov::plist::Value& value) {
    if (std::optional<std::string_view> text = value.asString()) return std::string(*text);
    if (std::optional<ov::plist::Date> date = value.asDate()) return ov::plist::formatDate(*date);
    return ov::plist::toJson(value);
}

}  // namespace

int runShow(const CommandOptions& options) {
    const Shape shape = options.json ? Shape::Json : Shape::Text;
    auto fields = fieldsFrom(options, anyKey);
    if (!fields) return usageError("show", fields.message());

    BrowseHost host("show");
    int status = kExitFailure;
    if (!load(host, options, shape, status)) return status;
    const std::string& id = options.line.operands.at(0);
    ItemRecord record;
    ov::plist::Value properties;
    if (const OVMediaObjectPtr track = findTrack(host.manager(), id)) {
        record = trackRecord(*track);
        properties = track->sourceProperties().value();
    } else if (const OVMediaGroupPtr group = findGroup(host.manager(), id)) {
        record = groupRecord(*group);
        properties = group->attributes().value();
    } else {
        return fail("show", shape, {kNotFound, noTrack(host.description().dBasePath(), id) + " and no group " + id});
    }

    std::string out;
    if (shape == Shape::Json) {
        out = "{\"format\":";
        ov::plist::appendJsonString(out, kJsonFormat);
        out += ",\"item\":";
        const std::vector<std::string>* chosen = *fields ? &**fields : nullptr;
        // The record's own names, and of the dictionary only what was asked for.
        std::vector<std::string> own;
        if (chosen)
            for (const std::string& name : *chosen)
                if (recordField(record, name)) own.push_back(name);
        appendRecordJson(out, record, chosen ? &own : nullptr, false);
        out += ",\"properties\":";
        if (!chosen) {
            out += ov::plist::toJson(properties);
        } else {
            out += '{';
            bool first = true;
            for (const std::string& name : *chosen) {
                if (recordField(record, name)) continue;
                const ov::plist::Value value = properties.get(name);
                if (!value) continue;
                if (!first) out += ',';
                first = false;
                ov::plist::appendJsonString(out, name);
                out += ':';
                out += ov::plist::toJson(value);
            }
            out += '}';
        }
        out += "}\n";
    } else {
        auto line = [&](std::string_view name, const std::string& value) {
            ov::app::appendTerminalSafe(out, name);
            out += ": ";
            ov::app::appendTerminalSafe(out, value);
            out += '\n';
        };
        if (*fields) {
            for (const std::string& name : **fields) {
                if (const RecordValue* value = recordField(record, name)) line(name, recordText(*value));
                else if (const ov::plist::Value value = properties.get(name)) line(name, propertyText(value));
            }
        } else {
            for (const RecordField& field : record) line(field.name, recordText(field.value));
            for (std::size_t i = 0; i < properties.size(); ++i) {
                // A playlist's items are its tracks, which ls lists.
                if (properties.keyAt(i) == OVMelvanoPlaylistItemsKey) continue;
                line(properties.keyAt(i), propertyText(properties.valueAt(i)));
            }
        }
    }
    if (!writeToStdout(out)) return outputFailure("show");
    return kExitSuccess;
}

}  // namespace ov::app::browse
