//===- ServedMedia.h - a track's own file, as the page plays it ---*- C++ -*-===//
//
// The file streamed is the one the track's record names, found as the plug-in finds it
// (OVFileResolution), never a path from the request. It is opened the one way files are
// opened for reading (openForReading: without blocking on a named pipe, checked to be a
// regular file before a byte is read), so a missing file, a folder or a pipe is answered
// at once. The engine sends the open file in pieces; only its first bytes are read here,
// for its MIME type. No answer names the file's path.
//
// Owns: nothing; an answer shares the open file. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/ovbrowse/serve/HttpServer.h"
#include "host/OVMediaObject.h"

namespace ov::app::browse {

/// Where a track's file is on this machine and what it holds, as its name tells.
struct TrackFile {
    std::optional<std::string> path;  // none for a location that is not a file
    bool present = false;             // a regular file is there
    std::optional<std::string> mime;  // by the file's name
};
[[nodiscard]] TrackFile trackFile(const OVMediaObject& track);

/// True for the MIME types that browsers play in an audio or video element.
[[nodiscard]] bool browserPlays(std::string_view mime) noexcept;

/// What a Range header asks of a file of size bytes: the whole file (no header, or one
/// this server does not serve in part: another unit, several ranges, bad syntax), one
/// part of it, or nothing it holds.
struct ByteRangeAsked {
    enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
    std::uint64_t first = 0;
    std::uint64_t length = 0;
};
[[nodiscard]] ByteRangeAsked byteRangeAsked(std::optional<std::string_view> header, std::uint64_t size) noexcept;

/// The answer to a GET or HEAD of the track's file, honouring the request's Range header;
/// a refusal's body made by errorBody.
[[nodiscard]] HttpAnswer mediaAnswer(const OVMediaObject& track, std::optional<std::string_view> range,
                                     HttpAnswer (*errorBody)(int status, std::string_view message));

}  // namespace ov::app::browse
