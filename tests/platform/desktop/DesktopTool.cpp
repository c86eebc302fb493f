//===- DesktopTool.cpp - the platform's desktop handling, for comparison with GLib's ---*- C++ -*-===//
//
//   ovtest_desktop_tool launch ENTRY [FILE...]   starts the desktop entry at ENTRY with the
//                                                files as the workspace does (its report on
//                                                standard error); exit 1 when nothing started
//   ovtest_desktop_tool type FILE...             prints each file's MIME type, one a line
//
// The started programs keep our standard output: a caller that reads it to its end has
// waited for all of them.
//===----------------------------------------------------------------------------===//
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop/ContentType.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/Workspace.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "launch") {
        const auto entry = ov::platform::readDesktopEntry(args[1], std::filesystem::path(args[1]).filename().string());
        if (!entry) {
            std::fprintf(stderr, "ovtest_desktop_tool: cannot read %s\n", args[1].c_str());
            return 1;
        }
        ov::platform::DesktopSettings settings;
        settings.report = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
        ov::platform::DesktopWorkspace workspace(settings);
        return workspace.launchEntry(*entry, {args.begin() + 2, args.end()}) ? 0 : 1;
    }
    if (args.size() >= 2 && args[0] == "type") {
        for (std::size_t i = 1; i < args.size(); ++i)
            std::printf("%s\n", ov::platform::mimeTypeForFile(args[i]).c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: ovtest_desktop_tool launch ENTRY [FILE...] | type FILE...\n");
    return 2;
}
