//===- Export.cpp - ovbrowse export: playlists as files another player reads ---*- C++ -*-===//
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "app/common/TerminalText.h"
#include "app/ovbrowse/Commands.h"
#include "app/ovbrowse/host/BrowseHost.h"
#include "app/ovbrowse/host/CommandArguments.h"
#include "app/ovbrowse/host/LibraryLookup.h"
#include "app/ovbrowse/host/Output.h"
#include "app/ovbrowse/host/PlaylistExport.h"
#include "platform/system/Files.h"

namespace ov::app::browse {
namespace {

// Writes playlists as m3u8, xspf or plist, to standard output, to one named file, or as one file
// each into a folder. runExport checks the options before it starts a host, loads the library, and
// gathers playlists from the operands through findGroup and playlistsOf. What the operands and -o
// name then decides between a single text and a folder of files. whyNotWritten is asked about each
// target file before it is written. The helpers treat links differently: isFolder follows them,
// while exists and whyNotWritten look at the link itself.
bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Why path may not be written: it is there and --force was not given, or it is something
// --force does not replace either (a pipe, a device, a folder: the user's). A link is a
// file here: the new file takes its place, never that of what it names.
std::optional<std::string> whyNotWritten(const std::string& path, bool force) {
    struct stat st {};
    // A failed lstat counts as no objection, whatever its cause: a missing parent folder, for one,
    // is left for the write to report.
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    // Tested before force, so that --force cannot get past it.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return ov::app::terminalSafe(path) + " is not a regular file; not replaced";
    if (!force) return ov::app::terminalSafe(path) + " exists (--force replaces it)";
    return std::nullopt;
}

}  // namespace

int runExport(const CommandOptions& options) {
    const ov::app::CommandLine& line = options.line;
    const std::optional<std::string> formatName = line.value("format");
    if (!formatName) return usageError("export", "--format needs m3u8, xspf or plist");
    const std::optional<PlaylistFormat> format = playlistFormatNamed(*formatName);
    if (!format)
        return usageError("export", "--format needs m3u8, xspf or plist, not " + ov::app::terminalSafe(*formatName));
    const std::optional<std::string> output = line.value("output");
    if (output && output->empty()) return usageError("export", "-o needs a file or a folder");
    std::optional<std::string> relativeTo = line.value("relative-to");
    if (relativeTo) {
        if (relativeTo->empty()) return usageError("export", "--relative-to needs a folder");
        std::error_code ec;
        // Made absolute against the current folder, then tidied as text without resolving links:
        // from /home/a, "../Music/./x" becomes /home/Music/x.
        relativeTo = std::filesystem::absolute(*relativeTo, ec).lexically_normal().string();
    }
    const bool force = line.has("force");

    BrowseHost host("export");
    // A playlist of the example library's tracks would be taken for the user's.
    if (!host.start(options.library, /*showExample=*/false)) return kExitFailure;
    const bool ended = host.loadAndWait();
    if (!host.manager().rootMediaGroup()) return failure("export", host.noTree(ended).message);

    std::vector<OVMediaGroupPtr> playlists;
    bool folder = false;
    for (const std::string& name : line.operands) {
        const OVMediaGroupPtr group = findGroup(host.manager(), name);
        if (!group)
            return failure("export", "no group " + ov::app::terminalSafe(name) +
                                         " (a persistent ID, or a path of names below the root)");
        // One operand with child groups is enough, even if it yields a single playlist: how many
        // playlists a folder holds does not change where its export goes.
        folder = folder || !group->childGroups().empty();
        // Naming a folder and also a playlist inside it keeps that playlist once, at the place it
        // was first reached.
        for (OVMediaGroupPtr& playlist : playlistsOf(group))
            if (std::find(playlists.begin(), playlists.end(), playlist) == playlists.end())
                playlists.push_back(std::move(playlist));
    }

    // For a single playlist, -o decides: an existing folder gets a file inside it, any other name
    // is the file itself. "-" means standard output, so it is not looked up as a folder.
    const bool intoFolder = folder || playlists.size() > 1 || (output && *output != "-" && isFolder(*output));
    if (!intoFolder) {
        auto text = exportPlaylist(host.manager(), playlists.front(), *format, relativeTo);
        if (!text) return failure("export", text.message());
        if (!output || *output == "-") {
            if (!writeToStdout(*text)) return outputFailure("export");
            return kExitSuccess;
        }
        if (std::optional<std::string> why = whyNotWritten(*output, force)) return failure("export", *why);
        if (!ov::platform::writeFileAtomically(*output, *text))
            return failure("export", "cannot write " + ov::app::terminalSafe(*output) + ": " + std::strerror(errno));
        return kExitSuccess;
    }

    if (!output || *output == "-")
        return usageError("export", "several playlists need -o DIR, a folder to write one file each into");
    if (!isFolder(*output)) {
        std::error_code ec;
        // The path is known not to be a folder here, so anything found there is in the way, a
        // dangling link included. Otherwise the folder is made along with its missing parents.
        if (exists(*output) || !std::filesystem::create_directories(*output, ec))
            return failure("export", ov::app::terminalSafe(*output) + " is not a folder");
    }
    // Every name is chosen and checked before anything is written: a refusal leaves no
    // half of an export behind.
    std::vector<std::string> taken, paths;
    for (const OVMediaGroupPtr& playlist : playlists) {
        const std::string name = playlistFileName(playlist->name().value_or(""), playlistExtension(*format), taken);
        paths.push_back((std::filesystem::path(*output) / name).string());
        if (std::optional<std::string> why = whyNotWritten(paths.back(), force)) return failure("export", *why);
    }
    // paths[i] belongs to playlists[i], as the loop above pushed one path per playlist in order.
    // Each path is printed only once its file is written, so if the third export fails, the first
    // two files stay and are the ones listed.
    for (std::size_t i = 0; i < playlists.size(); ++i) {
        auto text = exportPlaylist(host.manager(), playlists[i], *format, relativeTo);
        if (!text) return failure("export", text.message());
        if (!ov::platform::writeFileAtomically(paths[i], *text))
            return failure("export", "cannot write " + ov::app::terminalSafe(paths[i]) + ": " + std::strerror(errno));
        std::printf("%s\n", ov::app::terminalSafe(paths[i]).c_str());
    }
    return kExitSuccess;
}

}  // namespace ov::app::browse
