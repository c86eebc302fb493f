//===- TrackLocationIndexTest.cpp - the single-pass index of a library's tracks ---*- C++ -*-===//
#include <gtest/gtest.h>

#include <cstring>

#include "access/TrackLocationIndex.h"

namespace {

using ov::access::indexXmlLibrary;
using ov::access::TrackLocationIndex;

// Feeds XML property lists to indexXmlLibrary through a read callback, checks the map from
// persistent ID to location that comes back, and then checks persistentIDFromText on its own.
// indexInPieces is the shared driver: it hands out the text in pieces of a chosen size, so that
// tags and entities are split at different points while the result must stay the same. Of the five
// sample tracks two belong in the index: 2 has no location, 4 repeats the ID of 3, and the ID of 5
// is not hex.
constexpr std::string_view kLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//OV//DTD PLIST 1.0//EN" "http://www.ovbrowse.example/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Library Persistent ID</key><string>00000000000000AA</string>
	<key>Music Folder</key><string>file:///m/</string>
	<key>Tracks</key>
	<dict>
		<key>1</key>
		<dict>
			<key>Track ID</key><integer>1</integer>
			<key>Persistent ID</key><string>ec95c94b93a8ada3</string>
			<!-- a comment with <dict> inside -->
			<key>Location</key><string>file:///m/Rock%20&#38;%20Roll/a&amp;b.mp3</string>
		</dict>
		<key>2</key>
		<dict>
			<key>Persistent ID</key><string>44F81B461C82E121</string>
			<key>Name</key><string>no location</string>
		</dict>
		<key>3</key>
		<dict>
			<key>Location</key><string>file:///m/c.mp3</string>
			<key>Extra</key><dict><key>Location</key><string>file:///nested</string></dict>
			<key>Empty</key><string/>
			<key>Persistent ID</key><string>0000000000000003</string>
		</dict>
		<key>4</key>
		<dict>
			<key>Persistent ID</key><string>0000000000000003</string>
			<key>Location</key><string>file:///m/duplicate.mp3</string>
		</dict>
		<key>5</key>
		<dict>
			<key>Persistent ID</key><string>not hex</string>
			<key>Location</key><string>file:///m/e.mp3</string>
		</dict>
	</dict>
	<key>Playlists</key>
	<array>
		<dict>
			<key>Playlist Persistent ID</key><string>0000000000000009</string>
			<key>Location</key><string>file:///m/playlist</string>
		</dict>
	</array>
</dict>
</plist>
)";

// The callback returns the number of bytes it copied, and 0 once the text is used up: 16 bytes in
// pieces of 7 give 7, 7, 2, then 0. As n is at most what is left, text.size() - at cannot wrap
// round.
std::optional<TrackLocationIndex> indexInPieces(std::string_view text, std::size_t piece) {
    std::size_t at = 0;
    return indexXmlLibrary(
        [&](char* buffer, std::size_t size) -> long {
            const std::size_t n = std::min({size, piece, text.size() - at});
            std::memcpy(buffer, text.data() + at, n);
            at += n;
            return static_cast<long>(n);
        },
        std::max<std::size_t>(piece, 1));
}

TEST(TrackLocationIndex, KeepsPersistentIDAndLocationOfEachTrackWhateverThePieceSize) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{1} << 20}) {
        SCOPED_TRACE(piece);
        const std::optional<TrackLocationIndex> index = indexInPieces(kLibrary, piece);
        ASSERT_TRUE(index);
        EXPECT_EQ(index->size(), 2u);
        // The sample spells this ID in lower case. XML entities are decoded in the location, but
        // the percent escapes stay, as it remains a URL.
        EXPECT_EQ(index->locationFor(0xEC95C94B93A8ADA3), "file:///m/Rock%20&%20Roll/a&b.mp3");
        // Track 3 also has a Location inside its Extra dictionary, which must not replace the
        // track's own.
        EXPECT_EQ(index->locationFor(3), "file:///m/c.mp3");   // the first of two tracks with one ID
        EXPECT_FALSE(index->locationFor(0x44F81B461C82E121));  // no location
        EXPECT_FALSE(index->locationFor(9));                   // a playlist, not a track
        // This is the library's own ID, which stands outside the track list.
        EXPECT_FALSE(index->locationFor(0xAA));
    }
}

TEST(TrackLocationIndex, DamagedOrEmptyLibraries) {
    // The text stops after track 2, so the Tracks dictionary is never closed. One complete track
    // was read by then, but the answer is no index, not a partial one.
    const std::string_view cut = kLibrary.substr(0, kLibrary.find("<key>3</key>"));
    EXPECT_FALSE(indexInPieces(cut, 64)) << "a file cut inside its tracks";
    // A library without a Tracks key is a valid one with an empty index, which callers can tell
    // from a failure.
    const auto noTracks = indexInPieces("<plist><dict><key>Major Version</key><integer>1</integer></dict></plist>", 8);
    ASSERT_TRUE(noTracks);
    EXPECT_EQ(noTracks->size(), 0u);
    EXPECT_FALSE(indexXmlLibrary([](char*, std::size_t) { return -1L; })) << "a read error";

    // A key closed by another element's tag (found by the fuzzer): that tag still counts,
    // wherever a piece ends.
    constexpr std::string_view misclosed = "<dict><key>Tracks</key><dict><key>1</dict>";
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 16}) {
        SCOPED_TRACE(piece);
        const auto index = indexInPieces(misclosed, piece);
        // The outer dictionary is never closed either, yet this succeeds: the end of the track
        // list is enough.
        ASSERT_TRUE(index) << "the track list ends at its </dict>";
        EXPECT_EQ(index->size(), 0u);
    }
}

TEST(TrackLocationIndex, PersistentIDTexts) {
    struct Case {
        std::string_view text;
        std::optional<std::uint64_t> expected;
    };
    // The whole text must be one to sixteen hex digits, as sixteen fill 64 bits. A prefix, a sign,
    // a trailing space or a seventeenth digit makes it no ID at all.
    const Case cases[] = {{"EC95C94B93A8ADA3", 0xEC95C94B93A8ADA3},
                          {"ec95c94b93a8ada3", 0xEC95C94B93A8ADA3},
                          {"1", 1},
                          {"", std::nullopt},
                          {"0x1", std::nullopt},
                          {"-1", std::nullopt},
                          {"11112222333344445", std::nullopt},
                          {"12 ", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ov::access::persistentIDFromText(c.text), c.expected);
    }
}

}  // namespace
