//===- TrackLocationIndex.h - persistent ID to track location, from a library file ---*- C++ -*-===//
//
// Only the two values artwork needs are kept per track, in one sorted table and one
// block of text, so that the index of a large library costs a small fraction of its
// document. The XML scanner reads the "Tracks" dictionary in pieces and stops at its
// end: it never holds the file, and never looks at the playlists that follow.
//
// Owns: its table and text. Threads: built by one thread; const use from any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov::access {

class TrackLocationIndex {
public:
    void add(std::uint64_t persistentID, std::string_view location);
    /// Sorts the table; of two tracks with one persistent ID the first in the file stays.
    void finish();
    /// The location text of a track (as the library writes it); none when unknown.
    [[nodiscard]] std::optional<std::string_view> locationFor(std::uint64_t persistentID) const;
    [[nodiscard]] std::size_t size() const noexcept { return _entries.size(); }
    /// Bytes held, table and text.
    [[nodiscard]] std::size_t memoryUsed() const noexcept;

private:
    struct Entry {
        std::uint64_t persistentID;
        std::uint32_t offset;
        std::uint32_t length;
    };
    std::vector<Entry> _entries;
    std::string _locations;
};

/// Reads the next piece into buffer (at most size bytes); 0 at the end, -1 on an error.
using PieceReader = std::function<long(char* buffer, std::size_t size)>;

/// The size of the pieces a library file is read in.
inline constexpr std::size_t kLibraryPieceSize = std::size_t{1} << 20;

/// Scans an XML library's "Tracks" from read; none when a read fails or the file ends
/// inside its track list.
[[nodiscard]] std::optional<TrackLocationIndex> indexXmlLibrary(const PieceReader& read,
                                                                std::size_t pieceSize = kLibraryPieceSize);

/// A persistent ID text: 1 to 16 hexadecimal digits, either case.
[[nodiscard]] std::optional<std::uint64_t> persistentIDFromText(std::string_view text) noexcept;

}  // namespace ov::access
