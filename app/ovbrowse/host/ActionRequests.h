//===- ActionRequests.h - what open and reveal asked of the host, and whether it happened ---*- C++ -*-===//
//
// The plug-in hears nothing back from its actions; a person running ovbrowse open or
// reveal must. These stand between the plug-in and the desktop's workspace and script
// runner: each request the plug-in makes is told on standard error (the host's own
// account of it as it goes, or, in a dry run, what would be done in words: "would tell
// the player:" with the script's lines indented, "would ask the file manager to show
// ..."), and whether any request started something is kept for the command's exit.
//
// Owns: the desktop's workspace and script runner it puts in the shared slots.
// Threads: the main thread (the menus' actions run there).
//===----------------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ov::app::browse {

class ActionRequests {
public:
    /// prefix begins every line ("ovbrowse open: "). Puts this run's workspace and
    /// script runner in the shared slots and observes the open-or-reveal notification.
    ActionRequests(std::string prefix, bool dryRun);

    /// The requests the plug-in made, in words ("start Melvano"), in order.
    [[nodiscard]] const std::vector<std::string>& tried() const;
    /// Whether one of them started something (in a dry run: would have).
    [[nodiscard]] bool startedAny() const;
    /// The host's last word on a request that failed ("no application named Melvano").
    [[nodiscard]] const std::string& lastReason() const;

    struct State;

private:
    std::shared_ptr<State> _state;
};

}  // namespace ov::app::browse
