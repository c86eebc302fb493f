//===- OVDesktopScriptRunner.cpp - the host's script runner on a Linux desktop ---*- C++ -*-===//
#include "host/linux/OVDesktopScriptRunner.h"

#include "host/OVRevealScriptReader.h"
#include "platform/desktop/Mpris.h"
#include "platform/desktop/SessionBus.h"
#include "platform/desktop/Workspace.h"
#include "platform/plist/PlistJson.h"
#include "platform/services/Preferences.h"
#include "platform/system/ChildProcess.h"

namespace {

// Turns an accepted reveal script into one action on the desktop: running a configured program, or
// else raising or launching the player. executeBrindleScript uses the parser purely as a gate,
// then looks for a runner and hands over to raiseOrLaunchPlayer when there is none. Both ways
// report what they are about to do, and a dry run stops after that report. The parsed IDs are not
// used here: a runner gets the script itself, and the player is just brought forward.
constexpr std::string_view kPlayerName = "Melvano";

/// The configured runner's argument vector; empty when none is configured or the value is
/// not an array of texts with a program first.
std::vector<std::string> configuredRunner() {
    const ov::plist::Handle value =
        ov::platform::PreferencesStore::standard().applicationValueForKey(OVScriptRunnerPreferenceKey);
    const ov::plist::Value list = value.value();
    std::vector<std::string> argv;
    if (!list.is(ov::plist::Type::Array)) return argv;
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::optional<std::string_view> text = list.at(i).asString();
        // One element that is not text discards the whole list, so a program is not started with
        // an argument missing.
        if (!text) return {};
        argv.emplace_back(*text);
    }
    // Emptiness is tested first because front() is undefined on an empty vector. An empty program
    // name means no runner, while empty arguments after it are kept.
    if (!argv.empty() && argv.front().empty()) argv.clear();
    return argv;
}

}  // namespace

void OVDesktopScriptRunner::report(const std::string& line) const {
    // The callback is optional, and calling an empty std::function throws std::bad_function_call.
    if (_settings.report) _settings.report(line);
}

bool OVDesktopScriptRunner::executeBrindleScript(const std::string& script) {
    std::string quoted;
    // JSON quoting escapes the script's line breaks, so a report of it stays on one line.
    ov::plist::appendJsonString(quoted, script);
    if (!parseRevealScript(script)) {
        report("refused script " + quoted);
        return false;
    }
    report("script " + quoted);
    // The preference is looked up for each accepted script. Once a runner is found its result is
    // final: a failure does not fall back to the player.
    if (std::vector<std::string> runner = configuredRunner(); !runner.empty()) {
        report("start " + ov::platform::DesktopWorkspace::describeList(runner) + " with the script on standard input");
        if (_settings.dryRun) return true;
        ov::platform::ChildOptions options;
        options.timeLimit = _settings.runnerLimit;
        options.input = script;
        options.keepStandardError = true;
        options.standardOutputToStandardError = true;
        const ov::platform::ChildOutcome outcome = ov::platform::runChildProcess(runner, options);
        if (outcome.kind == ov::platform::ChildOutcome::Kind::TimedOut)
            report("stopped the script runner at its time limit");
        return outcome.succeeded();
    }
    return raiseOrLaunchPlayer();
}

bool OVDesktopScriptRunner::raiseOrLaunchPlayer() const {
    if (_settings.dryRun) {
        report(std::string("call org.mpris.MediaPlayer2.* ") + ov::platform::kMprisObjectPath + " " +
               ov::platform::kMprisInterface + ".Raise() of the player \"" + std::string(kPlayerName) +
               "\" when its CanRaise is true, else launch " + std::string(kPlayerName));
        return true;
    }
    if (ov::platform::Expected<std::unique_ptr<ov::platform::SessionBus>> opened =
            ov::platform::SessionBus::open(_settings.busLimit)) {
        // Borrowed from opened, so it is valid only inside this if.
        ov::platform::SessionBus* bus = opened->get();
        std::string desktopEntry;
        if (auto entry = ov::platform::DesktopWorkspace::applicationEntry(kPlayerName))
            desktopEntry = ov::platform::applicationBusName(*entry);
        if (std::optional<std::string> player = ov::platform::findMprisPlayer(*bus, kPlayerName, desktopEntry)) {
            // A player that cannot raise itself ignores Raise; started again from its
            // desktop entry, it comes forward by its own single-instance handling.
            if (!ov::platform::mprisPlayerCanRaise(*bus, *player)) {
                report("the player " + *player + " cannot raise its window (CanRaise is false): launching " +
                       std::string(kPlayerName));
                return ov::platform::Workspace::shared()->launchApplication(kPlayerName);
            }
            report("call " + *player + " " + ov::platform::kMprisObjectPath + " " + ov::platform::kMprisInterface +
                   ".Raise()");
            // A Raise that fails ends with false and no launch; launching is for a player that was
            // not found or says it cannot raise.
            const ov::platform::Expected<void> raised = ov::platform::raiseMprisPlayer(*bus, *player);
            if (raised) return true;
            report("the player did not answer (" + raised.message() + ")");
            return false;
        }
    }
    // Reached when the session bus could not be opened as well as when no matching player was
    // found on it.
    report("no MPRIS player \"" + std::string(kPlayerName) + "\" runs: launching it");
    return ov::platform::Workspace::shared()->launchApplication(kPlayerName);
}
