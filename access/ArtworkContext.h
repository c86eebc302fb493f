//===- ArtworkContext.h - what one context of the artwork library keeps ---*- C++ -*-===//
//
// The index of the library file that the shared preferences name, remade only when they
// name another file or the file's identity (device, inode, size, modification time in
// nanoseconds) changes.
//
// Owns: the index. Threads: any; a short lock guards the index (the song's file is read
// outside it), the reference count is atomic.
//===----------------------------------------------------------------------------===//
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "access/RegularFile.h"
#include "access/TrackLocationIndex.h"

namespace ov::access {

class ArtworkContext {
public:
    void retain() noexcept { _references.fetch_add(1, std::memory_order_relaxed); }
    /// True when that was the last reference.
    [[nodiscard]] bool release() noexcept { return _references.fetch_sub(1, std::memory_order_acq_rel) == 1; }

    /// The picture of the track with that persistent ID in the current library.
    [[nodiscard]] std::optional<std::string> artworkForPersistentID(std::uint64_t persistentID);

private:
    /// Brings the index in step with the preferences and the file; false when there is
    /// no library to index.
    bool refreshIndex();

    std::atomic<int> _references{1};
    std::mutex _lock;  // guards the fields below
    std::string _libraryPath;
    std::optional<FileIdentity> _identity;
    std::optional<TrackLocationIndex> _index;
};

/// The picture of the track file at a location text: its embedded picture, else the
/// cover file of its folder; none when the location is not a file URL or the file is
/// missing.
[[nodiscard]] std::optional<std::string> artworkForLocation(std::string_view location);

/// Indexes the library file: XML in pieces; a binary list whole, through the reader.
[[nodiscard]] std::optional<TrackLocationIndex> indexLibraryFile(const RegularFile& file);

}  // namespace ov::access
