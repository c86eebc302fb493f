//===- Library.cpp - ovbrowse library: show or set the library the preferences name ---*- C++ -*-===//
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/common/TerminalText.h"
#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/host/CommandArguments.h"
#include "app/ovbrowse/host/CommandFailure.h"
#include "app/ovbrowse/host/LibraryPreference.h"
#include "app/ovbrowse/host/Output.h"
#include "app/ovbrowse/host/TrackFacts.h"
#include "host/OVConstants.h"
#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistJson.h"
#include "platform/services/Preferences.h"

namespace ov::app::browse {
namespace {

// Shows the library entry in the shared preferences, or replaces it with a file the user names.
// runLibrary picks showJson, show or set from the operands, and all three read the present state
// through readLibraryPreference. Both forms of show print what they read even when it gives no
// usable library, and then fail. set checks the named file and the state of the preferences before
// it stores anything. Messages go to standard error through complain, which makes them fit for a
// terminal, so callers pass paths as they are.
void complain(const std::string& subcommand, const std::string& message) {
    std::fprintf(stderr, "ovbrowse library %s: %s\n", subcommand.c_str(), ov::app::terminalSafe(message).c_str());
}

// The state's word in the JSON document.
std::string_view stateWord(LibraryPreference::State state) {
    // There is no default, so a compiler can warn when a new state has no word. The return after
    // the switch serves only a value outside the enumerators.
    switch (state) {
    case LibraryPreference::State::Usable: return "usable";
    case LibraryPreference::State::NoFile: return "no-file";
    case LibraryPreference::State::Malformed: return "malformed";
    case LibraryPreference::State::NoEntry: return "no-entry";
    case LibraryPreference::State::Unusable: return "unusable";
    }
    return "unusable";
}

int showJson() {
    const LibraryPreference preference = readLibraryPreference();
    const bool usable = preference.state == LibraryPreference::State::Usable;
    std::string out = "{\"format\":";
    ov::plist::appendJsonString(out, kJsonFormat);
    out += ',';
    ov::plist::appendJsonKeyText(out, "preferences", preference.file);
    out += ',';
    ov::plist::appendJsonKeyText(out, "entry", preference.entry);
    out += ',';
    // The path is given only when usable, while "entry" above carries what the preferences hold in
    // any state. A script can thus see the text that was turned down.
    ov::plist::appendJsonKeyText(out, "library", usable ? preference.path : std::nullopt);
    out += ',';
    ov::plist::appendJsonKeyText(out, "state", stateWord(preference.state));
    out += '}';
    if (!usable) appendJsonError(out, {kNoLibrary, preference.problem});
    out += '\n';
    // The document goes out before the complaint, and a failed write is reported in place of the
    // preference's problem.
    if (!writeToStdout(out)) return outputFailure("library show");
    if (!usable) complain("show", preference.problem);
    return usable ? kExitSuccess : kExitFailure;
}

int show() {
    LibraryPreference preference = readLibraryPreference();
    std::string out = "preferences: " + ov::app::terminalSafe(preference.file) + "\n";
    if (preference.entry) out += "entry:       " + ov::app::terminalSafe(*preference.entry) + "\n";
    if (preference.state == LibraryPreference::State::Usable) {
        // Reads path without a test: a Usable state has to come with one.
        out += "library:     " + ov::app::terminalSafe(*preference.path) + "\n";
        std::fputs(out.c_str(), stdout);
        return kExitSuccess;
    }
    std::fputs(out.c_str(), stdout);
    complain("show", preference.problem);
    return kExitFailure;
}

int set(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a regular file is accepted, and a dangling one fails here.
    if (::stat(path.c_str(), &st) != 0) {
        complain("set", path + ": " + std::strerror(errno));
        return kExitFailure;
    }
    if (!S_ISREG(st.st_mode)) {
        complain("set",
                 path + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file") + ", not a library file");
        return kExitFailure;
    }
    // The store rewrites the whole domain: a file it cannot read would lose its other keys.
    LibraryPreference before = readLibraryPreference();
    // Only this state stops the change. With no file, no entry or an unusable entry the command
    // goes on, which is how a first library gets set.
    if (before.state == LibraryPreference::State::Malformed) {
        complain("set", before.problem + "; not changed, so that its other keys are not lost");
        return kExitFailure;
    }
    const std::string url = fileURLForPath(path);
    // The key holds a list, and it is replaced whole: after this it has the new URL as its one
    // entry, whatever it held before.
    ov::plist::MutableValue list = ov::plist::MutableValue::array();
    list.append(ov::plist::MutableValue::string(url));
    auto& store = ov::platform::PreferencesStore::standard();
    if (!store.setValueForKey(OVTavrosPrefsMelvanoKey, std::move(list), OVTavrosPrefsDomainName)) {
        complain("set", "cannot write " + before.file);
        return kExitFailure;
    }
    std::printf("%s\n", ov::app::terminalSafe(url).c_str());
    return kExitSuccess;
}

}  // namespace

int runLibrary(const CommandOptions& options) {
    // Needs at least one operand, as words[0] is read below without a test.
    const std::vector<std::string>& words = options.line.operands;
    if (options.library) {
        std::fprintf(stderr, "ovbrowse library: --library has no meaning here (try ovbrowse library --help)\n");
        return kExitUsage;
    }
    if (words[0] == "show" && words.size() == 1) return options.json ? showJson() : show();
    // Plain show has returned by now, so --json with anything else ends here, "show" with an extra
    // operand included.
    if (options.json) {
        std::fprintf(stderr, "ovbrowse library: --json goes with show (try ovbrowse library --help)\n");
        return kExitUsage;
    }
    if (words[0] == "set" && words.size() == 2) return set(words[1]);
    std::fprintf(stderr, "ovbrowse library: usage: ovbrowse library show | ovbrowse library set PATH\n");
    return kExitUsage;
}

}  // namespace ov::app::browse
