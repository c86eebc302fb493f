//===- Info.cpp - ovbrowse info: the plug-in's identity and the library it finds ---*- C++ -*-===//
#include <string>
#include <vector>

#include "app/common/TerminalText.h"
#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/host/BrowseHost.h"
#include "app/ovbrowse/host/CommandArguments.h"
#include "app/ovbrowse/host/CommandFailure.h"
#include "app/ovbrowse/host/LibraryPreference.h"
#include "app/ovbrowse/host/Output.h"
#include "app/ovbrowse/host/TrackFacts.h"
#include "host/OVMediaArtworkProvider.h"
#include "platform/plist/PlistJson.h"

namespace ov::app::browse {
namespace {

// Prints what the plug-in reports about itself, the preferences it read and the library it found.
// runInfo starts a host but does not wait for a tree; gatherInfo then copies the facts into an
// Info, and infoJson or infoText formats that copy without going back to the host. If the start
// fails, failedInfoJson gives a script the same keys with null values. The browser types listed
// here are the ones asked about, and their order ties the arrays together: displayMediaTypes[i] is
// the answer for kBrowserTypes[i].
constexpr std::uintptr_t kBrowserTypes[] = {0, 2, 3};

// A snapshot that needs no host once filled. The optional members can be absent, which the text
// form prints as "none", except for preferencesProblem, whose line is left out. The plain strings
// have no such state: without an identifier or a bundle, pluginIdentifier and bundlePath stay
// empty and are printed empty.
struct Info {
    std::string uniqueID;
    std::string pluginIdentifier;
    std::string rootMediaGroupTitle;
    std::string bundlePath;
    std::optional<std::string> bundleVersion;
    std::optional<std::string> library;
    std::string preferencesFile;                  // the shared preferences the plug-in read
    std::optional<std::string> preferencesEntry;  // their first library entry, when a text
    std::optional<std::string> preferencesProblem;
    bool canLoadData = false;
    bool appInstalled = false;
    bool artwork = false;
    std::optional<std::string> artworkFolder;
    std::uintptr_t mediaTypes = 0;
    std::uintptr_t displayMediaTypes[std::size(kBrowserTypes)] = {};
};

// Needs a host whose start succeeded, as runInfo makes sure of before it calls this.
Info gatherInfo(BrowseHost& host) {
    OVMediaManager& manager = host.manager();
    OVMediaManagerDescription& description = host.description();
    Info info;
    info.uniqueID = description.uniqueID();
    if (auto identifier = manager.pluginIdentifier()) info.pluginIdentifier = *identifier;
    info.rootMediaGroupTitle = description.rootMediaGroupTitle();
    if (auto bundle = manager.pluginBundle()) {
        info.bundlePath = bundle->bundlePath();
        info.bundleVersion = bundle->infoString("OVBundleVersion");
    }
    info.library = description.dBasePath();
    const LibraryPreference& preference = host.preference();
    info.preferencesFile = preference.file;
    info.preferencesEntry = preference.entry;
    // The problem is taken over only for a state other than Usable, so its presence alone tells
    // the formatters that the preferences gave no usable library.
    if (preference.state != LibraryPreference::State::Usable) info.preferencesProblem = preference.problem;
    info.canLoadData = manager.canLoadData();
    info.appInstalled = description.appInstalled();
    info.artwork = description.loadedMelvanoArtworkFramework();
    if (auto* artwork = manager.artwork())
        info.artworkFolder = artwork->artworkFrameworkPath();
    info.mediaTypes = description.mediaTypesSupported();
    // Filled by index, in step with kBrowserTypes; both formatters read the two arrays side by
    // side.
    for (std::size_t i = 0; i < std::size(kBrowserTypes); ++i)
        info.displayMediaTypes[i] = description.displayMediaTypesForBrowserType(kBrowserTypes[i]);
    return info;
}

// The media types of a mask in the host's encoding (bit N: media type N + 1), in words.
std::vector<std::string_view> mediaTypeWords(std::uintptr_t mask) {
    std::vector<std::string_view> words;
    // Types count from 1 but bits from 0, hence the shift by type - 1: a mask of 5 (binary 101)
    // gives types 1 and 3. The loop ends at the mask's width, so the largest shift is one less
    // than that width; a shift by the full width would be undefined.
    for (unsigned type = 1; type <= 8 * sizeof mask; ++type)
        if (mask >> (type - 1) & 1u) words.push_back(mediaTypeWord(type));
    return words;
}

// Writes the words of a mask as a JSON array straight onto out; a mask of 0 gives [].
void appendMediaTypeWords(std::string& out, std::uintptr_t mask) {
    out += '[';
    for (std::string_view word : mediaTypeWords(mask)) {
        // Only the first word finds the opening bracket at the end of out. After that, out ends
        // with the closing quote of the previous word, so a comma is due.
        if (out.back() != '[') out += ',';
        ov::plist::appendJsonString(out, word);
    }
    out += ']';
}

// The same, as a person reads it: "audio, video".
std::string mediaTypeText(std::uintptr_t mask) {
    std::string out;
    for (std::string_view word : mediaTypeWords(mask)) out += (out.empty() ? "" : ", ") + std::string(word);
    return out.empty() ? "none" : out;
}

std::string infoJson(const Info& info) {
    std::string out = "{\"format\":";
    ov::plist::appendJsonString(out, kJsonFormat);
    out += ",\"uniqueID\":";
    // Both helpers put the comma in front, so they can only follow a member that is already
    // complete. At this point "uniqueID" still waits for its value.
    auto text = [&](std::string_view key, const std::optional<std::string>& value) {
        out += ',';
        ov::plist::appendJsonKeyText(out, key, value);
    };
    // The key goes out without escaping, so it has to be a plain literal: boolean("canLoad", true)
    // appends ,"canLoad":true.
    auto boolean = [&](std::string_view key, bool value) {
        out += ",\"";
        out += key;
        out += value ? "\":true" : "\":false";
    };
    // Completes the "uniqueID" member opened above the helpers; it must stay ahead of the first
    // text() call.
    ov::plist::appendJsonString(out, info.uniqueID);
    text("pluginIdentifier", info.pluginIdentifier);
    text("rootMediaGroupTitle", info.rootMediaGroupTitle);
    text("bundlePath", info.bundlePath);
    text("bundleVersion", info.bundleVersion);
    text("library", info.library);
    text("preferencesFile", info.preferencesFile);
    text("preferencesEntry", info.preferencesEntry);
    text("preferencesProblem", info.preferencesProblem);
    boolean("canLoadData", info.canLoadData);
    boolean("appInstalled", info.appInstalled);
    boolean("loadedMelvanoArtworkFramework", info.artwork);
    text("artworkFramework", info.artworkFolder);
    out += ",\"mediaTypesSupported\":";
    out += std::to_string(info.mediaTypes);
    // An object from browser type to what value writes of its mask.
    auto byBrowserType = [&](std::string_view key, auto value) {
        out += ",\"";
        out += key;
        out += "\":{";
        // The types become quoted keys, since JSON allows no numeric ones: the result has the form
        // {"0":...,"2":...,"3":...}. value appends to out itself and returns nothing.
        for (std::size_t i = 0; i < std::size(kBrowserTypes); ++i) {
            if (i) out += ',';
            out += '"';
            out += std::to_string(kBrowserTypes[i]);
            out += "\":";
            value(info.displayMediaTypes[i]);
        }
        out += '}';
    };
    byBrowserType("displayMediaTypesForBrowserType", [&](std::uintptr_t mask) { out += std::to_string(mask); });
    // The same facts under plain names, for a script that does not know the host's.
    boolean("canLoad", info.canLoadData);
    // Repeats appInstalled, as the lines around it repeat canLoadData and artwork: each pair reads
    // one member of Info, so the two names cannot disagree.
    boolean("playerInstalled", info.appInstalled);
    boolean("artworkAvailable", info.artwork);
    out += ",\"mediaTypes\":";
    appendMediaTypeWords(out, info.mediaTypes);
    // The same masks as displayMediaTypesForBrowserType, this time as arrays of words instead of
    // numbers.
    byBrowserType("browserMediaTypes", [&](std::uintptr_t mask) { appendMediaTypeWords(out, mask); });
    out += "}\n";
    return out;
}

std::string infoText(const Info& info) {
    std::string out;
    auto line = [&](std::string_view label, std::string_view value) {
        out += label;
        out += ':';
        // Pads so that values start in one column: "library" has 7 characters and gets 25 spaces
        // after its colon, "uniqueID" has 8 and gets 24. A label of 32 characters or more still
        // gets one space.
        out.append(label.size() < 32 ? 32 - label.size() : 1, ' ');
        ov::app::appendTerminalSafe(out, value);  // a path from the preferences
        out += '\n';
    };
    auto yesNo = [](bool b) { return b ? "yes" : "no"; };
    line("uniqueID", info.uniqueID);
    line("pluginIdentifier", info.pluginIdentifier);
    line("rootMediaGroupTitle", info.rootMediaGroupTitle);
    line("bundle", info.bundlePath);
    line("bundleVersion", info.bundleVersion.value_or("none"));
    line("library", info.library.value_or("none"));
    line("preferencesFile", info.preferencesFile);
    line("preferencesEntry", info.preferencesEntry.value_or("none"));
    // Unlike the optional values around it, this line is left out when there is nothing to say.
    if (info.preferencesProblem) line("preferencesProblem", *info.preferencesProblem);
    line("canLoadData", yesNo(info.canLoadData));
    line("appInstalled", yesNo(info.appInstalled));
    line("loadedMelvanoArtworkFramework", yesNo(info.artwork));
    line("artworkFramework", info.artworkFolder.value_or("none"));
    line("mediaTypesSupported", std::to_string(info.mediaTypes));
    // Builds one line of raw masks, such as "0 -> 1, 2 -> 2, 3 -> 3"; the lines at the end give
    // the same masks in words.
    std::string display;
    for (std::size_t i = 0; i < std::size(kBrowserTypes); ++i) {
        if (i) display += ", ";
        display += std::to_string(kBrowserTypes[i]);
        display += " -> ";
        display += std::to_string(info.displayMediaTypes[i]);
    }
    line("displayMediaTypesForBrowserType", display);
    line("media types", mediaTypeText(info.mediaTypes));
    for (std::size_t i = 0; i < std::size(kBrowserTypes); ++i)
        line("shown in browser type " + std::to_string(kBrowserTypes[i]), mediaTypeText(info.displayMediaTypes[i]));
    return out;
}

// --json owns standard output, on failure too: the document's keys, each null, and why.
std::string failedInfoJson(const CommandFailure& failure) {
    std::string out = "{\"format\":";
    ov::plist::appendJsonString(out, kJsonFormat);
    // These are infoJson's keys after "format", in the same order. A key added there has to be
    // added here too, or a script would find it missing on failure.
    for (const char* key : {"uniqueID",         "pluginIdentifier",    "rootMediaGroupTitle",
                            "bundlePath",       "bundleVersion",       "library",
                            "preferencesFile",  "preferencesEntry",    "preferencesProblem",
                            "canLoadData",      "appInstalled",        "loadedMelvanoArtworkFramework",
                            "artworkFramework", "mediaTypesSupported", "displayMediaTypesForBrowserType",
                            "canLoad",          "playerInstalled",     "artworkAvailable",
                            "mediaTypes",       "browserMediaTypes"}) {
        out += ",\"";
        out += key;
        out += "\":null";
    }
    // The object is closed before appendJsonError is called and the newline comes last, the order
    // that showJson in Library.cpp keeps as well.
    out += '}';
    appendJsonError(out, failure);
    out += '\n';
    return out;
}

}  // namespace

int runInfo(const CommandOptions& options) {
    BrowseHost host("info");
    if (!host.start(options.library, /*showExample=*/false)) {
        // The result of this write is dropped because the command has already failed and returns
        // kExitFailure either way.
        if (options.json) (void)writeToStdout(failedInfoJson(host.startFailure()));
        return kExitFailure;
    }
    Info info = gatherInfo(host);
    if (!writeToStdout(options.json ? infoJson(info) : infoText(info))) return outputFailure("info");
    return kExitSuccess;
}

}  // namespace ov::app::browse
