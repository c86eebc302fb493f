//===- EmbeddedArtwork.cpp - the picture stored in a song's file ---*- C++ -*-===//
#include "access/EmbeddedArtwork.h"

#include <cstdlib>

#include "access/TagReader.h"
#include "platform/services/Bundle.h"

namespace ov::access {

namespace {

// The module beside the library that holds this code; none when it cannot be loaded.
TagReaderEntry loadTagReader() {
    static const int anchor = 0;
    const std::optional<std::string> folder = platform::folderOfLoadedObject(&anchor);
    if (!folder) return nullptr;
    auto module = platform::LoadedLibrary::open(*folder + "/" + kTagReaderModule);
    if (!module) return nullptr;
    // Never closed (LoadedLibrary), so the entry stays valid for the process's life.
    return reinterpret_cast<TagReaderEntry>((*module)->symbol(kTagReaderEntry));
}

}  // namespace

std::optional<std::string> embeddedArtwork(const RegularFile& file) {
    static const TagReaderEntry read = loadTagReader();
    if (!read) return std::nullopt;
    // The reader takes (and closes) a copy of the checked descriptor, so TagLib reads the
    // very file examined, never what a second open by name might find.
    const int fd = file.duplicateDescriptor();
    if (fd < 0) return std::nullopt;
    char* bytes = nullptr;
    std::size_t size = 0;
    if (read(fd, &bytes, &size) != 0 || !bytes) return std::nullopt;
    std::string picture(bytes, size);
    std::free(bytes);
    return picture;
}

}  // namespace ov::access
