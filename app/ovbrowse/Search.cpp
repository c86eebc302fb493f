//===- Search.cpp - ovbrowse search: a group searched as the plug-in says ---*- C++ -*-===//
#include <cstdio>
#include <string>

#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/host/BrowseHost.h"
#include "app/ovbrowse/host/CommandArguments.h"
#include "app/ovbrowse/host/CommandFailure.h"
#include "app/ovbrowse/host/ItemRecord.h"
#include "app/ovbrowse/host/LibraryLookup.h"
#include "app/ovbrowse/host/Output.h"
#include "app/ovbrowse/host/TrackFacts.h"
#include "app/ovbrowse/host/TrackKeys.h"
#include "app/ovbrowse/host/TreeOutput.h"
#include "host/OVMediaGroupSearch.h"
#include "host/OVMediaManagerExchange.h"
#include "platform/plist/PlistJson.h"

namespace ov::app::browse {
namespace {

// Searches one group of the media library and writes the matches as table lines or as a single
// JSON document. runSearch takes the command's values through parse, starts a host and waits for
// the load, because both the group lookup and the plug-in's search options are asked of the host's
// manager afterwards. The options the plug-in gives decide how OVMediaGroupSearch matches.
// Failures from the host's start up to the search options go through fail, so a reader of --json
// still gets a document. The output is built whole in one string before it is written.
struct SearchArguments {
    std::optional<std::string> query;
    std::optional<std::string> group;
    std::optional<std::string> library;
    std::optional<long> limit;
    std::optional<std::vector<std::string>> fields;  // --fields
    bool json = false;
};

// The table of tool() has checked the options; this takes their values.
std::optional<std::string> parse(const CommandOptions& options, SearchArguments& a) {
    const ov::app::CommandLine& line = options.line;
    // at(0) throws when there is no operand, so this relies on the option table having demanded
    // the query.
    a.query = line.operands.at(0);
    a.group = line.value("in");
    a.library = options.library;
    a.json = options.json;
    // Without --limit the value stays empty, which runSearch takes as showing every match.
    if (std::optional<std::string> v = line.value("limit")) a.limit = wholeNumber(*v);
    // A false result carries the message instead of the fields; runSearch turns it into a usage
    // error before any host exists.
    auto fields = fieldsFrom(options, nullptr);
    if (!fields) return fields.message();
    a.fields = std::move(*fields);
    return std::nullopt;
}

// A text of the track's source properties, read where it stands.
std::optional<std::string_view> sourceText(const OVMediaObject& object, std::string_view key) {
    // The result is a view and owns nothing: use it at once, as resultsJson does, and don't keep
    // it past the object.
    return object.sourceProperties().value().get(key).asString();
}

// The caller must pass shown no larger than results.size(), since the rows are indexed unchecked.
// The count covers all matches, not the rows written: 120 matches with a limit of 50 give
// "count":120 and 50 entries, which is how a reader notices the cut.
std::string resultsJson(const OVMediaGroup& group, const std::string& query, const OVSearchOptions& options,
                        const std::vector<OVMediaObjectPtr>& results, std::size_t shown,
                        const std::optional<std::vector<std::string>>& fields) {
    std::string out = "{\"format\":";
    ov::plist::appendJsonString(out, kJsonFormat);
    out += ',';
    ov::plist::appendJsonKeyText(out, "query", query);
    out += ",\"group\":{";
    ov::plist::appendJsonKeyText(out, "kind", std::string(group.typeIdentifier()->text));
    out += ',';
    ov::plist::appendJsonKeyText(out, "name", group.name());
    out += ',';
    ov::plist::appendJsonKeyText(out, "id", group.ID());
    // These are the fields the plug-in's options name for the search, not the --fields columns,
    // which arrive in the separate fields parameter.
    out += "},\"fields\":[";
    for (std::size_t i = 0; i < options.fields.size(); ++i) {
        if (i) out += ',';
        ov::plist::appendJsonString(out, options.fields[i]);
    }
    out += "],";
    ov::plist::appendJsonKeyText(out, "placeholder", options.placeholder);
    out += ',';
    ov::plist::appendJsonKeyText(out, "sort", options.sort);
    out += ",\"count\":" + std::to_string(results.size()) + ",\"results\":[";
    TrackFactReader facts;
    for (std::size_t i = 0; i < shown; ++i) {
        const OVMediaObject& object = *results[i];
        if (i) out += ',';
        // With --fields a row holds what the user chose and the default keys below are skipped.
        // The format is left out of each row because the document's head already carries it.
        if (fields) {
            appendRecordJson(out, trackRecord(object, facts), &*fields, /*withFormat=*/false);
            continue;
        }
        out += '{';
        ov::plist::appendJsonKeyText(out, "id", object.ID());
        out += ',';
        ov::plist::appendJsonKeyText(out, "persistentID", sourceText(object, OVMelvanoPersistentIDKey));
        out += ',';
        ov::plist::appendJsonKeyText(out, "name", object.name());
        out += ',';
        ov::plist::appendJsonKeyText(out, "artist", trackKeyValue(object, TrackKey::Artist).asString());
        out += ',';
        ov::plist::appendJsonKeyText(out, "album", trackKeyValue(object, TrackKey::Album).asString());
        out += ",\"type\":";
        ov::plist::appendJsonString(out, mediaTypeWord(object.mediaType()));
        // The other facts of the track, as tree --json gives them (artist and album are above).
        const ItemRecord record = trackRecord(object, facts);
        for (const TrackFact& fact : kTrackFacts) {
            // Both were written above; letting them through would put the same key into the object
            // twice.
            if (fact.key == TrackKey::Artist || fact.key == TrackKey::Album) continue;
            const RecordValue* value = recordField(record, fact.name);
            // A fact the record lacks is left out of the row rather than written as null.
            if (!value) continue;
            out += ',';
            ov::plist::appendJsonString(out, fact.name);
            out += ':';
            appendRecordValueJson(out, *value);
        }
        out += '}';
    }
    out += "]}\n";
    return out;
}

// --json owns standard output, on failure too: the document's shape with nothing found.
// told: the error line is out already (the host's start prints its own).
int fail(const SearchArguments& a, const CommandFailure& failure, bool told = false) {
    // The keys mirror those of resultsJson, so a key added there belongs here too. The result of
    // the write is dropped because the command is failing already.
    if (a.json) {
        std::string out = "{\"format\":";
        ov::plist::appendJsonString(out, kJsonFormat);
        out += ',';
        ov::plist::appendJsonKeyText(out, "query", a.query);
        out += ",\"group\":null,\"fields\":[],\"placeholder\":null,\"sort\":null,\"count\":0,\"results\":[]}";
        appendJsonError(out, failure);
        out += '\n';
        (void)writeToStdout(out);
    }
    return told ? kExitFailure : reportFailure("search", failure);
}

}  // namespace

int runSearch(const CommandOptions& options) {
    SearchArguments a;
    if (std::optional<std::string> error = parse(options, a)) return usageError("search", *error);

    BrowseHost host("search");
    // A script must never be handed the example library's tracks as the user's.
    if (!host.start(a.library, /*showExample=*/!a.json)) return fail(a, host.startFailure(), /*told=*/true);
    // A load that did not end is no failure by itself: whatever tree there is gets searched, and
    // ended only helps noTree word the reason when there is no root.
    const bool ended = host.loadAndWait();
    const TreeView view = takeTreeView(host.manager(), host.description());
    if (!view.root) return fail(a, host.noTree(ended));

    // Without --in the root is searched. It was checked just above, so a null group here means
    // --in was given and the message may read *a.group.
    const OVMediaGroupPtr group = a.group ? findGroup(host.manager(), *a.group) : view.root;
    if (!group)
        return fail(a, {kNotFound, "no group " + *a.group + " (a persistent ID, or a path of names below the root)"});
    // The manager may have no exchange; the call is then skipped and fromSearchOptions receives an
    // empty value.
    auto* exchange = host.manager().exchange();
    const std::optional<ov::plist::MutableValue> searchOptions =
        exchange ? exchange->searchOptions(group.get()) : std::nullopt;
    const std::optional<OVSearchOptions> parsed = OVSearchOptions::fromSearchOptions(searchOptions);
    if (!parsed)
        return fail(a,
                    {kUnsupported, "the plug-in gives no search options for " + group->name().value_or("this group")});

    const std::vector<OVMediaObjectPtr> results = OVMediaGroupSearch::search(*group, *parsed, *a.query);
    // The limit trims only what is shown, after the full search has run. With 120 matches a limit
    // of 50 shows 50 and a limit of 500 shows 120, so the row loops stay within results.
    const std::size_t shown =
        a.limit ? std::min<std::size_t>(results.size(), static_cast<std::size_t>(*a.limit)) : results.size();
    std::string out;
    if (a.json) {
        out = resultsJson(*group, *a.query, *parsed, results, shown, a.fields);
    } else {
        static const std::vector<std::string> kColumns = {"id", "name", "artist", "album"};
        TrackFactReader facts;
        for (std::size_t i = 0; i < shown; ++i)
            appendRecordLine(out, trackRecord(*results[i], facts), a.fields ? *a.fields : kColumns);
        // Only the text form needs this line, as the JSON form has its count. A limit of 0 with
        // 120 matches prints just "(0 of 120 matches shown)".
        if (shown < results.size())
            out += "(" + std::to_string(shown) + " of " + std::to_string(results.size()) + " matches shown)\n";
    }
    // Writing comes first, so output that failed is reported as such and not followed by a note
    // about matches.
    if (!writeToStdout(out)) return outputFailure("search");
    // Told apart from a search that did not run; not a failure.
    if (results.empty()) std::fprintf(stderr, "ovbrowse search: no matches\n");
    return kExitSuccess;
}

}  // namespace ov::app::browse
