//===- CoverFile.cpp - the picture file beside a song ---*- C++ -*-===//
#include "access/CoverFile.h"

#include <dirent.h>

#include <algorithm>
#include <memory>

#include "access/EmbeddedArtwork.h"
#include "access/RegularFile.h"

namespace ov::access {

namespace {

constexpr std::string_view kCoverNames[] = {"cover", "folder", "front", "album"};
constexpr std::string_view kCoverExtensions[] = {".jpg", ".jpeg", ".png", ".webp"};

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

std::optional<std::string> coverFileName(std::vector<std::string> namesInFolder) {
    std::sort(namesInFolder.begin(), namesInFolder.end());
    for (std::string_view name : kCoverNames)
        for (std::string_view extension : kCoverExtensions) {
            const std::string wanted = std::string(name) + std::string(extension);
            for (const std::string& candidate : namesInFolder)
                if (equalsIgnoringASCIICase(candidate, wanted)) return candidate;
        }
    return std::nullopt;
}

std::optional<std::string> coverFileInFolder(const std::string& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return std::nullopt;
    // Only names that could be a cover are kept: a folder of thousands of songs costs
    // one pass and no list of them.
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        const std::size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || dot < 4 || dot > 6) continue;
        candidates.emplace_back(name);
    }
    // A candidate that is no regular file or is too large gives way to the next name.
    while (std::optional<std::string> name = coverFileName(candidates)) {
        if (std::optional<RegularFile> file = RegularFile::open(folder + "/" + *name, kMaximumArtworkBytes))
            if (std::optional<std::string> bytes = file->readAll(kMaximumArtworkBytes); bytes && !bytes->empty())
                return bytes;
        candidates.erase(std::find(candidates.begin(), candidates.end(), *name));
    }
    return std::nullopt;
}

}  // namespace ov::access
