//===- OVDesktopScriptRunner.h - the host's script runner on a Linux desktop ---*- C++ -*-===//
//
// Carries out the two reveal scripts (OVRevealScriptReader.h) and refuses every other
// text. With "ScriptRunner" in the host's preferences (an array: program and arguments),
// that program gets the script on standard input, never through a shell, and its exit
// status is the result. Otherwise the player is reached over MPRIS on the session bus:
// the player whose Identity is "Melvano", or whose DesktopEntry names Melvano's desktop
// entry, is raised when its CanRaise says it can (MPRIS has no "reveal", and starting
// playback is not what was asked); when none runs, or it cannot raise its window, Melvano
// is launched through the shared workspace.
//
// Owns: its settings. Threads: the host's thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "host/OVHostExport.h"
#include "host/OVMediaBrowserUtilities.h"

struct OV_HOST_EXPORT OVScriptRunnerSettings {
    /// Told, as one line, the script and each request made for it (or instead, in a dry run).
    std::function<void(const std::string&)> report;
    bool dryRun = false;
    /// How long a configured runner may take.
    std::chrono::milliseconds runnerLimit = std::chrono::seconds(10);
    std::chrono::milliseconds busLimit = std::chrono::seconds(3);
};

inline constexpr std::string_view OVScriptRunnerPreferenceKey = "ScriptRunner";

class OV_HOST_EXPORT OVDesktopScriptRunner final : public OVMediaBrowserUtilities {
public:
    explicit OVDesktopScriptRunner(OVScriptRunnerSettings settings = {}) : _settings(std::move(settings)) {}
    bool executeBrindleScript(const std::string& script) override;

private:
    void report(const std::string& line) const;
    bool raiseOrLaunchPlayer() const;
    OVScriptRunnerSettings _settings;
};
