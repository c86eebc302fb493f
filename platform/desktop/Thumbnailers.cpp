//===- Thumbnailers.cpp - the desktop's thumbnailer programs and file types ---*- C++ -*-===//
#include "platform/desktop/Thumbnailers.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "platform/desktop/BaseFolders.h"
#include "platform/desktop/ExecLine.h"
#include "platform/desktop/KeyFile.h"
#include "platform/system/Files.h"
#include "platform/system/Processes.h"

namespace ov::platform {

namespace {

// Finds the program that makes thumbnails of a file type and builds its command line.
// thumbnailerCommandFor walks the data folders in order, reads each key file into a
// ThumbnailerEntry and returns the Exec line of the first that fits; thumbnailerArguments then
// fills that line in for one file. A folder or file that cannot be read is passed over, not
// reported.
struct ThumbnailerEntry {
    std::string exec;
    std::string tryExec;
    std::vector<std::string> mimeTypes;
};

std::optional<ThumbnailerEntry> readThumbnailer(const std::string& path) {
    const std::optional<std::string> text = readWholeFile(path);
    if (!text) return std::nullopt;
    ThumbnailerEntry entry;
    forEachKeyFileEntry(*text, "Thumbnailer Entry", [&](std::string_view key, const std::string& value) {
        if (key == "Exec") entry.exec = value;
        else if (key == "TryExec") entry.tryExec = value;
        else if (key == "MimeType") entry.mimeTypes = splitList(value, ';');
    });
    // Without an Exec line there is nothing to run, so the entry counts as absent.
    if (entry.exec.empty()) return std::nullopt;
    return entry;
}

std::vector<std::string> namesInFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir.get())) names.emplace_back(e->d_name);
    // readdir promises no order; sorting makes the file name decide between two thumbnailers of
    // one folder that serve the same type.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::optional<std::string> thumbnailerCommandFor(std::string_view mimeType) {
    for (const std::string& folder : dataFolders()) {
        const std::string thumbnailers = folder + "/thumbnailers";
        for (const std::string& name : namesInFolder(thumbnailers)) {
            if (!name.ends_with(".thumbnailer")) continue;
            const std::optional<ThumbnailerEntry> entry = readThumbnailer(thumbnailers + "/" + name);
            if (!entry ||
                std::find(entry->mimeTypes.begin(), entry->mimeTypes.end(), mimeType) == entry->mimeTypes.end())
                continue;
            // Goes on rather than giving up, so a later entry can still serve the type.
            if (!entry->tryExec.empty() && !findExecutable(entry->tryExec)) continue;
            return entry->exec;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> thumbnailerArguments(std::string_view exec, std::string_view input,
                                                             std::string_view uri, std::string_view output,
                                                             unsigned size) {
    const Expected<std::vector<ExecWord>> words = splitExecLine(exec);
    if (!words || words->empty()) return std::nullopt;
    std::vector<std::string> arguments;
    for (const ExecWord& word : *words) {
        // One argument for each word, even if it stays empty. The values go in after the
        // splitting, so a path with spaces remains a single argument.
        std::string& argument = arguments.emplace_back();
        // Pieces of a word are joined: "--size=" followed by the code s with size 512 gives
        // "--size=512".
        for (const ExecPiece& piece : word) {
            if (piece.code == 0) {
                argument += piece.text;
                continue;
            }
            if (piece.quoted) return std::nullopt;  // a field code inside quotes is not allowed
            switch (piece.code) {
            case 'i': argument += input; break;
            case 'u': argument += uri; break;
            case 'o': argument += output; break;
            case 's': argument += std::to_string(size); break;
            // An unknown code refuses the whole line, so no command runs with a gap in its
            // arguments.
            default: return std::nullopt;
            }
        }
    }
    return arguments;
}

}  // namespace ov::platform
