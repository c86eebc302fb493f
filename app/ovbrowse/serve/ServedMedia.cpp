//===- ServedMedia.cpp - a track's own file, as the page plays it ---*- C++ -*-===//
#include "app/ovbrowse/serve/ServedMedia.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>

#include "platform/desktop/ContentType.h"
#include "platform/system/Files.h"

namespace ov::app::browse {
namespace {

// Answers for a track's own file in two ways: a cheap look at where it is and what its name says
// it holds, and a full HTTP answer that carries the open file with an offset and a length. For the
// full answer, mediaAnswer opens the file, reads its head for the content type, then lets
// byteRangeAsked weigh the Range header against the file's size and builds a whole, partial or 416
// answer from the result. No state is kept between calls. The small text helpers return views into
// the text they are given, so that text must outlive them.
std::string_view fileName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Digits only, no sign; none for anything else or a number over 64 bits.
std::optional<std::uint64_t> digits(std::string_view s) {
    // The largest 64-bit number, 18446744073709551615, has 20 digits; a 20-digit number above it
    // is caught by from_chars.
    if (s.empty() || s.size() > 20) return std::nullopt;
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // from_chars stops at the first character that is no digit, so "12x" parses as 12 and only the
    // end check refuses it.
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return n;
}

}  // namespace

TrackFile trackFile(const OVMediaObject& track) {
    TrackFile file;
    file.path = track.aliasResolvedPath();
    if (!file.path) return file;
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts as present. st is read only
    // after stat succeeds.
    file.present = ::stat(file.path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
    file.mime = ov::platform::mimeTypeForData(fileName(*file.path), std::nullopt);
    return file;
}

bool browserPlays(std::string_view mime) noexcept {
    static constexpr std::array<std::string_view, 16> kPlayed{
        "audio/mpeg", "audio/mp4",    "audio/x-m4a", "audio/aac",     "audio/ogg",  "audio/opus",
        "audio/flac", "audio/x-flac", "audio/wav",   "audio/x-wav",   "audio/webm", "video/mp4",
        "video/webm", "video/ogg",    "video/x-m4v", "audio/vnd.wave"};
    for (std::string_view m : kPlayed)
        if (m == mime) return true;
    return false;
}

ByteRangeAsked byteRangeAsked(std::optional<std::string_view> header, std::uint64_t size) noexcept {
    ByteRangeAsked whole{ByteRangeAsked::Whole, 0, size};
    if (!header) return whole;
    std::string_view h = trimmed(*header);
    // "bytes=" has six characters; the check also keeps the loop below inside the text.
    if (h.size() < 6) return whole;
    // Setting bit 0x20 lower-cases an ASCII letter, so "Bytes" and "BYTES" match too.
    for (std::size_t i = 0; i < 5; ++i)
        if ((h[i] | 0x20) != "bytes"[i]) return whole;
    h = trimmed(h.substr(5));
    if (h.empty() || h.front() != '=') return whole;
    h = trimmed(h.substr(1));
    if (h.find(',') != std::string_view::npos) return whole;
    const std::size_t dash = h.find('-');
    if (dash == std::string_view::npos) return whole;
    const std::string_view from = trimmed(h.substr(0, dash)), to = trimmed(h.substr(dash + 1));
    const ByteRangeAsked nothing{ByteRangeAsked::Unsatisfiable, 0, 0};
    if (from.empty()) {
        // The last N bytes.
        std::optional<std::uint64_t> n = digits(to);
        if (!n) return whole;
        if (*n == 0 || size == 0) return nothing;
        // Of 1000 bytes, "-500" gives offset 500 and length 500, while "-5000" is cut to the whole
        // 1000; uncut, size - length would wrap below zero.
        const std::uint64_t length = std::min(*n, size);
        return {ByteRangeAsked::Part, size - length, length};
    }
    std::optional<std::uint64_t> first = digits(from);
    if (!first) return whole;
    std::optional<std::uint64_t> last = to.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : digits(to);
    // Tested before the size, so a backward range such as "9-3" gets the whole file even when it
    // starts past the end.
    if (!last || *last < *first) return whole;
    // Also catches an empty file, so size - 1 below cannot wrap.
    if (*first >= size) return nothing;
    // The last byte is inclusive: of 1000 bytes, "900-5000" ends at 999 and has length 100.
    const std::uint64_t end = std::min(*last, size - 1);
    return {ByteRangeAsked::Part, *first, end - *first + 1};
}

HttpAnswer mediaAnswer(const OVMediaObject& track, std::optional<std::string_view> rangeHeader,
                       HttpAnswer (*refusal)(int status, std::string_view message)) {
    const std::optional<std::string> path = track.aliasResolvedPath();
    if (!path) return refusal(415, "the track's location is not a file");
    ov::platform::OpenResult opened = ov::platform::openForReading(*path, UINT64_MAX);
    // The reasons name the path: the answers do not.
    switch (opened.failure) {
    case ov::platform::OpenFailure::None: break;
    case ov::platform::OpenFailure::NotFound: return refusal(404, "the track's file is not there");
    case ov::platform::OpenFailure::NotRegularFile: return refusal(409, "the track's file is not a regular file");
    default: return refusal(409, "the track's file cannot be read");
    }
    auto file = std::make_shared<const ov::platform::ReadableFile>(std::move(*opened.file));

    std::string head(ov::platform::kContentSniffLength, '\0');
    // A failed read leaves head empty and does not fail the answer.
    const ssize_t n = ::pread(file->fd(), head.data(), head.size(), 0);
    head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);

    HttpAnswer a;
    a.contentType = ov::platform::mimeTypeForData(fileName(*path), std::string_view(head));
    a.headers.emplace_back("Accept-Ranges", "bytes");
    const std::uint64_t size = file->size();
    const ByteRangeAsked range = byteRangeAsked(rangeHeader, size);
    if (range.kind == ByteRangeAsked::Unsatisfiable) {
        HttpAnswer r = refusal(416, "the range asked for is not in the file");
        // Replaces the headers the refusal came with; its status, body and content type stay.
        r.headers = std::move(a.headers);
        r.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return r;
    }
    if (range.kind == ByteRangeAsked::Part) {
        a.status = 206;
        a.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                    std::to_string(range.first + range.length - 1) + "/" +
                                                    std::to_string(size));
    }
    a.file = std::move(file);
    // For a whole answer these are 0 and size, so both kinds take the same path.
    a.fileOffset = range.first;
    a.fileLength = range.length;
    return a;
}

}  // namespace ov::app::browse
