//===- MediaFixture.h - songs with and without pictures, made by ffmpeg at test time ---*- C++ -*-===//
//
// Pictures: front.jpg (red), back.png (blue), Cover.JPG (green). Songs: two.mp3 (back
// cover first, then front), song.m4a, song.flac, song.ogg and song.opus (front cover),
// withcover/plain.mp3 beside withcover/Cover.JPG, bare/plain.mp3 beside nothing.
//
// Owns: the folder, removed at the end of the process. Threads: the test thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <gtest/gtest.h>

#include <taglib/flacpicture.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "platform/system/ChildProcess.h"

namespace accesstest {

// Makes small audio files and pictures by running ffmpeg in child processes, and shares them with
// the tests of one process. The first call to media() builds a Media, whose make() writes the
// pictures first, because the songs that carry covers take them as input. The Ogg songs are
// encoded bare and then get their cover through TagLib. A step that fails ends make() with false,
// and media() then gives null, so a caller must check the pointer before using it.
inline bool ffmpeg(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
    ov::platform::ChildOptions options;
    options.keepStandardError = true;
    options.timeLimit = std::chrono::seconds(60);
    return ov::platform::runChildProcess(arguments, options).succeeded();
}

// Reads in binary mode so that the picture's bytes arrive unchanged. A file that cannot be opened
// gives an empty string, not an error.
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// File is a TagLib file type whose tag() is a Xiph comment, such as the Vorbis and Opus ones used
// below. It gives false when the file does not parse, has no tag or cannot be saved.
template <class File>
bool addXiphFrontCover(const std::string& path, const std::string& jpeg) {
    File file(path.c_str());
    if (!file.isValid() || !file.tag()) return false;
    // Allocated with plain new because addPicture hands the picture to the tag, which deletes it.
    // The checks that can return early come before this line, so nothing leaks.
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType("image/jpeg");
    picture->setData(TagLib::ByteVector(jpeg.data(), static_cast<unsigned>(jpeg.size())));
    file.tag()->addPicture(picture);
    // Until save() runs the picture exists only in memory, so its result decides whether the cover
    // was stored.
    return file.save();
}

// Owns the folder and so the life of the files: paths handed out by path() and operator/ lead
// nowhere once the Media is destroyed.
class Media {
public:
    Media() : _folder("ovtest_media") {}
    const std::string& path() const { return _folder.path(); }
    std::string operator/(std::string_view name) const { return _folder / name; }

    // Stops at the first step that fails and leaves what was made so far to the folder's own
    // removal.
    bool make() {
        std::filesystem::create_directories(_folder / "withcover");
        std::filesystem::create_directories(_folder / "bare");
        const std::string front = _folder / "front.jpg", back = _folder / "back.png";
        const std::string sine = "sine=frequency=440:duration=0.2";
        // One frame of a single colour, 16 by 16. The format follows from the extension of the
        // output name, which is how back.png becomes a PNG and front.jpg a JPEG.
        auto picture = [&](const char* colour, const std::string& out) {
            return ffmpeg({"-f", "lavfi", "-i", std::string("color=c=") + colour + ":s=16x16", "-frames:v", "1", out});
        };
        // Takes the sound from input 0 and the picture from input 1, copying the picture's bytes
        // without encoding them again. The attached_pic disposition marks the stream as a cover
        // and not as a video track.
        auto withPicture = [&](const std::string& codec, const std::string& out) {
            return ffmpeg({"-f", "lavfi", "-i", sine, "-i", front, "-map", "0:a", "-map", "1", "-c:a", codec, "-c:v",
                           "copy", "-disposition:v:0", "attached_pic", "-metadata:s:v:0", "comment=Cover (front)",
                           out});
        };
        auto plain = [&](const std::string& codec, const std::string& out) {
            return ffmpeg({"-f", "lavfi", "-i", sine, "-c:a", codec, out});
        };
        if (!picture("red", front) || !picture("blue", back) || !picture("green", _folder / "withcover/Cover.JPG"))
            return false;
        // The order of the inputs and maps matters: back is input 1 and is mapped before front,
        // input 2, so v:0 is the back cover and v:1 the front. A reader that merely takes the
        // first picture gets the blue one.
        if (!ffmpeg({"-f",
                     "lavfi",
                     "-i",
                     sine,
                     "-i",
                     back,
                     "-i",
                     front,
                     "-map",
                     "0:a",
                     "-map",
                     "1",
                     "-map",
                     "2",
                     "-c:a",
                     "libmp3lame",
                     "-c:v",
                     "copy",
                     "-id3v2_version",
                     "3",
                     "-metadata:s:v:0",
                     "comment=Cover (back)",
                     "-metadata:s:v:1",
                     "comment=Cover (front)",
                     _folder / "two.mp3"}))
            return false;
        if (!withPicture("aac", _folder / "song.m4a") || !withPicture("flac", _folder / "song.flac")) return false;
        // ffmpeg's Ogg muxer stores no pictures: they go in as METADATA_BLOCK_PICTURE.
        if (!plain("libvorbis", _folder / "song.ogg") || !plain("libopus", _folder / "song.opus")) return false;
        const std::string jpeg = readBytes(front);
        if (!addXiphFrontCover<TagLib::Ogg::Vorbis::File>(_folder / "song.ogg", jpeg) ||
            !addXiphFrontCover<TagLib::Ogg::Opus::File>(_folder / "song.opus", jpeg))
            return false;
        // The two plain songs have no picture inside, so only the folder around them differs.
        return plain("libmp3lame", _folder / "withcover/plain.mp3") && plain("libmp3lame", _folder / "bare/plain.mp3");
    }

private:
    ovtest::TempFolder _folder;
};

/// The process's media, made on first use; none (and the test fails) when ffmpeg cannot.
inline const Media* media() {
    // A function's static is initialised once, even when threads race to it. A failure is kept
    // too: the null pointer stays, and ffmpeg is not tried again in this process.
    static const std::unique_ptr<Media> made = [] {
        auto m = std::make_unique<Media>();
        if (!m->make()) m.reset();
        return m;
    }();
    return made.get();
}

}  // namespace accesstest
