//===- ActionRequests.cpp - what open and reveal asked of the host, and whether it happened ---*- C++ -*-===//
#include "app/ovbrowse/host/ActionRequests.h"

#include <cstdio>
#include <string_view>

#include "app/common/TerminalText.h"
#include "host/OVMediaManagerContextMenus.h"
#include "host/linux/OVDesktopScriptRunner.h"
#include "platform/desktop/Workspace.h"
#include "platform/services/NotificationCenter.h"

namespace ov::app::browse {

struct ActionRequests::State {
    std::string prefix;
    bool dryRun = false;
    std::vector<std::string> tried;
    bool startedAny = false;
    std::string lastReason;
    // The host's account of the request under way; in a dry run kept for the sentence.
    std::vector<std::string> details;
    // The script runner launches the player through the workspace: one request, not two.
    int nesting = 0;

    // One line after the prefix; the lines a text goes on to are shown as they are, each
    // made safe for the terminal.
    void say(std::string_view text) const {
        std::string out = prefix;
        for (bool first = true; first || !text.empty(); first = false) {
            const std::size_t end = text.find('\n');
            if (!first) out += '\n';
            ov::app::appendTerminalSafe(out, text.substr(0, end));
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        }
        std::fprintf(stderr, "%s\n", out.c_str());
    }
    // What the desktop's workspace and script runner report as they act.
    void hostReport(const std::string& line) {
        lastReason = line;
        if (dryRun) details.push_back(line);
        else say(line);
    }
    std::string takeDetails() {
        std::string out;
        for (const std::string& d : details) {
            // The script is shown as its lines already.
            if (d.starts_with("script ")) continue;
            out += "\n  by: " + d;
        }
        details.clear();
        return out;
    }
    // One request of the plug-in: words for it, and the call that makes it.
    template <class Call>
    bool request(std::string words, const Call& call, const std::string& wouldLine = {}) {
        const bool top = nesting == 0;
        if (top) {
            tried.push_back(words);
            lastReason.clear();
            details.clear();
        }
        ++nesting;
        const bool done = call();
        --nesting;
        if (!top) return done;
        if (dryRun) {
            std::string line = !done ? "would not " + words : wouldLine.empty() ? "would " + words : wouldLine;
            say(line + takeDetails());
        }
        startedAny = startedAny || done;
        return done;
    }
};

namespace {

class RecordingWorkspace final : public ov::platform::Workspace {
public:
    RecordingWorkspace(std::shared_ptr<ActionRequests::State> state,
                       std::shared_ptr<ov::platform::DesktopWorkspace> inner)
        : _state(std::move(state)), _inner(std::move(inner)) {}
    bool launchApplication(std::string_view name) override {
        return _state->request("start " + std::string(name), [&] { return _inner->launchApplication(name); });
    }
    bool openFile(const std::string& path, std::string_view application) override {
        return _state->request("open " + path + " with " + std::string(application),
                               [&] { return _inner->openFile(path, application); });
    }
    bool selectFile(const std::string& path, const std::string& rootFolder) override {
        return _state->request(
            "ask the file manager to show " + path + ", else open its folder",
            [&] { return _inner->selectFile(path, rootFolder); }, "would ask the file manager to show " + path);
    }

private:
    std::shared_ptr<ActionRequests::State> _state;
    std::shared_ptr<ov::platform::DesktopWorkspace> _inner;
};

class RecordingScriptRunner final : public OVMediaBrowserUtilities {
public:
    RecordingScriptRunner(std::shared_ptr<ActionRequests::State> state, std::shared_ptr<OVDesktopScriptRunner> inner)
        : _state(std::move(state)), _inner(std::move(inner)) {}
    bool executeBrindleScript(const std::string& script) override {
        // The script as a person reads it: its own lines, indented.
        std::string would = "would tell the player:";
        std::string_view rest = script;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            would += "\n    " + std::string(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
        return _state->request(
            "tell the player", [&] { return _inner->executeBrindleScript(script); }, would);
    }

private:
    std::shared_ptr<ActionRequests::State> _state;
    std::shared_ptr<OVDesktopScriptRunner> _inner;
};

}  // namespace

ActionRequests::ActionRequests(std::string prefix, bool dryRun) : _state(std::make_shared<State>()) {
    _state->prefix = std::move(prefix);
    _state->dryRun = dryRun;
    auto report = [state = _state](const std::string& line) { state->hostReport(line); };
    ov::platform::DesktopSettings desktop;
    desktop.report = report;
    desktop.dryRun = dryRun;
    ov::platform::Workspace::setShared(
        std::make_shared<RecordingWorkspace>(_state, std::make_shared<ov::platform::DesktopWorkspace>(desktop)));
    OVScriptRunnerSettings runner;
    runner.report = report;
    runner.dryRun = dryRun;
    OVMediaBrowserUtilities::setShared(
        std::make_shared<RecordingScriptRunner>(_state, std::make_shared<OVDesktopScriptRunner>(runner)));
    (void)ov::platform::NotificationCenter::defaultCenter().addObserver(
        std::string(OVWillOpenOrRevealInSourceNotification),
        [state = _state](const ov::platform::Notification& n) { state->say("notified " + n.name); });
}

const std::vector<std::string>& ActionRequests::tried() const { return _state->tried; }
bool ActionRequests::startedAny() const { return _state->startedAny; }
const std::string& ActionRequests::lastReason() const { return _state->lastReason; }

}  // namespace ov::app::browse
