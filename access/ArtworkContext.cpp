//===- ArtworkContext.cpp - what one context of the artwork library keeps ---*- C++ -*-===//
#include "access/ArtworkContext.h"

#include "access/CoverFile.h"
#include "access/EmbeddedArtwork.h"
#include "host/OVFileResolution.h"
#include "host/OVLibraryLocation.h"
#include "platform/plist/PlistReader.h"
#include "platform/system/Files.h"
#include "platform/system/URL.h"

namespace ov::access {

namespace {

// Finds a track's picture, either by persistent ID through an index of the library file or
// directly from a location text. A lookup by ID first brings the index in step with the
// preferences, takes the track's location from it under the lock, then goes on as a lookup by
// location. Which of two readers builds the index depends on whether the library file begins with
// these eight bytes.
constexpr std::string_view kBinaryListMagic = "bplist00";

// Binary libraries are rare and compact: the project's reader takes them whole.
std::optional<TrackLocationIndex> indexBinaryLibrary(std::string_view bytes) {
    const plist::ReadResult result = plist::readMemory(bytes);
    if (!result) return std::nullopt;
    const plist::Value tracks = result.root().get("Tracks");
    TrackLocationIndex index;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const plist::Value track = tracks.valueAt(i);
        const auto idText = track.get("Persistent ID").asString();
        const auto location = track.get("Location").asString();
        // A track without an ID or a location is left out, and the rest are still indexed.
        if (!idText || !location) continue;
        if (const auto id = persistentIDFromText(*idText)) index.add(*id, *location);
    }
    index.finish();
    return index;
}

}  // namespace

std::optional<TrackLocationIndex> indexLibraryFile(const RegularFile& file) {
    char magic[kBinaryListMagic.size()];
    const long n = file.read(magic, sizeof magic);
    if (n < 0) return std::nullopt;
    // A file shorter than eight bytes gives a shorter head, which cannot match and so goes to the
    // XML reader.
    const std::string_view head(magic, static_cast<std::size_t>(n));
    if (head == kBinaryListMagic) {
        std::optional<std::string> rest = file.readAll(file.identity().size);
        if (!rest) return std::nullopt;
        // The read above went on from the ninth byte, so the head is put back in front.
        return indexBinaryLibrary(std::string(head) + *rest);
    }
    bool headGiven = false;
    return indexXmlLibrary([&](char* buffer, std::size_t size) -> long {
        // The head has already been consumed from the descriptor, so the first piece starts with
        // it; that buffer must have room for at least the head.
        if (!headGiven) {
            headGiven = true;
            std::copy(head.begin(), head.end(), buffer);
            const long more = file.read(buffer + head.size(), size - head.size());
            return more < 0 ? -1 : more + static_cast<long>(head.size());
        }
        return file.read(buffer, size);
    });
}

bool ArtworkContext::refreshIndex() {
    // The library the plug-in finds at construction: a file URL's path.
    const OVLibraryPathAnswer answer = OVLibraryPathForEntry(OVReadLibraryEntry(platform::PreferencesStore::standard()),
                                                             OVLibraryEntryRules::Construction);
    const std::optional<std::string> path = answer ? *answer : std::nullopt;
    if (!path || path->empty()) {
        _libraryPath.clear();
        _identity.reset();
        _index.reset();
        return false;
    }
    std::optional<RegularFile> file = RegularFile::open(*path);
    if (!file) return _index && _libraryPath == *path;  // gone for now: the last index still answers
    if (_index && _libraryPath == *path && _identity == file->identity()) return true;
    std::optional<TrackLocationIndex> index = indexLibraryFile(*file);
    // The old identity stays too, so the next call tries the file again.
    if (!index) return _index && _libraryPath == *path;  // damaged or half-written: keep the last one
    // Path, identity and index change together, and only after indexing succeeded; the check above
    // relies on all three describing the same file.
    _libraryPath = *path;
    _identity = file->identity();
    _index = std::move(index);
    return true;
}

std::optional<std::string> ArtworkContext::artworkForPersistentID(std::uint64_t persistentID) {
    std::string location;
    {
        std::lock_guard guard(_lock);
        if (!refreshIndex()) return std::nullopt;
        const std::optional<std::string_view> found = _index->locationFor(persistentID);
        if (!found) return std::nullopt;
        // Copied while the lock is held, because the view must not outlive it: another thread may
        // replace the index.
        location.assign(*found);
    }
    return artworkForLocation(location);
}

std::optional<std::string> artworkForLocation(std::string_view location) {
    const std::optional<platform::URL> url = platform::URL::parse(location);
    if (!url) return std::nullopt;
    const std::optional<std::string> path = OVFileResolution::shared().resolvedPathForURL(*url);
    if (!path) return std::nullopt;
    // Only a song's own file has a folder whose cover is its cover.
    std::optional<RegularFile> file = RegularFile::open(*path);
    if (!file) return std::nullopt;
    if (std::optional<std::string> picture = embeddedArtwork(*file)) return picture;
    return coverFileInFolder(platform::deletingLastPathComponent(*path));
}

}  // namespace ov::access
