//===- PlistReader.cpp - format detection, file input, error text ---*- C++ -*-===//
#include "platform/plist/PlistReader.h"

#include "platform/plist/PlistInternal.h"
#include "platform/plist/PlistXmlRangesInternal.h"
#include "platform/system/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <unordered_map>

namespace ov::plist {

std::string ReadError::describe() const {
    if (code == ReadErrorCode::None) return "no error";
    if (code == ReadErrorCode::Io || code == ReadErrorCode::OutOfMemory ||
        (code == ReadErrorCode::TooLarge && line == 0 && !binary))
        return message;
    if (binary) return "byte " + std::to_string(byteOffset) + ": " + message;
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

const char* readErrorCodeName(ReadErrorCode code) noexcept {
    switch (code) {
    case ReadErrorCode::None: return "None";
    case ReadErrorCode::Io: return "Io";
    case ReadErrorCode::Empty: return "Empty";
    case ReadErrorCode::Truncated: return "Truncated";
    case ReadErrorCode::Syntax: return "Syntax";
    case ReadErrorCode::UnbalancedTag: return "UnbalancedTag";
    case ReadErrorCode::UnknownTag: return "UnknownTag";
    case ReadErrorCode::KeyWithoutValue: return "KeyWithoutValue";
    case ReadErrorCode::BadBase64: return "BadBase64";
    case ReadErrorCode::BadDate: return "BadDate";
    case ReadErrorCode::BadNumber: return "BadNumber";
    case ReadErrorCode::BadUtf8: return "BadUtf8";
    case ReadErrorCode::BadEntity: return "BadEntity";
    case ReadErrorCode::TooDeep: return "TooDeep";
    case ReadErrorCode::TooLarge: return "TooLarge";
    case ReadErrorCode::ExpandsTooFar: return "ExpandsTooFar";
    case ReadErrorCode::BadBinary: return "BadBinary";
    case ReadErrorCode::BinaryCycle: return "BinaryCycle";
    case ReadErrorCode::TrailingData: return "TrailingData";
    case ReadErrorCode::OutOfMemory: return "OutOfMemory";
    }
    return "Unknown";
}

namespace {

constexpr std::size_t kMaxInput = 0xFFFFFFF0u;  // node offsets are 32-bit

ReadResult tooLarge() {
    ReadResult r;
    r.error.code = ReadErrorCode::TooLarge;
    r.error.message = "input larger than 4 GiB";
    return r;
}

ReadResult outOfMemory() {
    ReadResult r;
    r.error.code = ReadErrorCode::OutOfMemory;
    r.error.message = "out of memory";
    return r;
}

ReadResult guarded(auto&& read) {
    // The readers' own tables grow with the input; running out of room for them is the
    // read's failure, with its own reason, not the caller's.
    try {
        return read();
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

// Whether the input's first byte other than white space and a byte-order mark is '<'.
bool startsAsXml(const detail::XmlInput& in) {
    char piece[4096];
    for (std::uint64_t at = 0;;) {
        const long long got = in.readAt(piece, sizeof piece, at);
        if (got <= 0) return true;  // nothing but white space: the XML reader says so
        std::string_view s(piece, static_cast<std::size_t>(got));
        if (at == 0 && s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
        const std::size_t first = s.find_first_not_of(" \t\r\n");
        if (first != std::string_view::npos) return s[first] == '<';
        at += static_cast<std::uint64_t>(got);
    }
}

ReadResult readInput(const detail::XmlInput& in, bool binary, const ReadOptions& options) {
    if (in.size > kMaxInput) return tooLarge();
    return guarded([&] {
        if (binary) return detail::readBinary(in, options.maxExpandedBytes);
        if (options.json && !startsAsXml(in)) return detail::readJson(in);
        return detail::readXmlAuto(in);
    });
}

constexpr std::string_view kBinaryMagic = "bplist";

ReadResult ioError(const std::string& path, const char* what, int err) {
    ReadResult r;
    r.error.code = ReadErrorCode::Io;
    r.error.message = std::string(what) + " " + path + ": " + std::strerror(err);
    return r;
}

/// Reads up to n bytes at offset; the count read (short only at the end of the file), or
/// -1 with errno set.
ssize_t preadFully(int fd, char* buf, std::size_t n, off_t offset) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, buf + got, n - got, offset + static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

}  // namespace

ReadResult readFile(const std::string& path, const ReadOptions& options) {
    platform::OpenResult opened = platform::openForReading(path, kMaxInput);
    if (!opened) {
        if (opened.failure == platform::OpenFailure::TooLarge) return tooLarge();
        ReadResult r;
        r.error.code = ReadErrorCode::Io;
        r.error.message = std::move(opened.reason);
        return r;
    }
    const int fd = opened.file->fd();
    // A file that grows while it is read is taken at the size it had when it was opened.
    const auto want = static_cast<std::size_t>(opened.file->size());
    char magic[6] = {};
    const ssize_t head = preadFully(fd, magic, sizeof magic, 0);
    if (head < 0) return ioError(path, "cannot read", errno);
    // Either form is read in pieces: the file is never mapped (a document lives as long
    // as handles into it, and a file rewritten in place would change under a mapping)
    // and never held whole.
    detail::XmlInput in;
    in.fd = fd;
    in.size = want;
    in.pieceBytes = options.pieceBytes;
    const bool binary = std::string_view(magic, static_cast<std::size_t>(head)) == kBinaryMagic;
    ReadResult r = readInput(in, binary, options);
    if (r.error.code == ReadErrorCode::Io) r.error.message = "cannot read " + path + ": " + r.error.message;
    return r;
}

ReadResult readMemory(std::string_view bytes, const ReadOptions& options) {
    detail::XmlInput in;
    in.bytes = bytes;
    in.size = bytes.size();
    in.pieceBytes = options.pieceBytes;
    return readInput(in, bytes.substr(0, kBinaryMagic.size()) == kBinaryMagic, options);
}

ReadResult readBuffer(std::string&& bytes, const ReadOptions& options) {
    std::string taken = std::move(bytes);
    return readMemory(taken, options);
}

namespace {

// The bytes a walk of v meets, its own node included; kOver once past limit. A
// container's total is kept by its run, so that a shared one is walked once.
constexpr std::uint64_t kOver = UINT64_MAX;

std::uint64_t measure(Value v, std::uint64_t limit, std::unordered_map<std::uint64_t, std::uint64_t>& seen) {
    constexpr std::uint64_t kNode = detail::kWalkValueBytes;
    if (v.is(Type::String)) return kNode + v.asString()->size();
    if (v.is(Type::Data)) return kNode + v.asData()->size();
    if (!v.is(Type::Array) && !v.is(Type::Dictionary)) return kNode;
    const detail::Node& n = v.document()->node(v.index());
    const std::uint64_t run = detail::runOf(v.document()->nodeData(), n);
    if (auto it = seen.find(run); it != seen.end()) return it->second;
    const bool dictionary = v.is(Type::Dictionary);
    std::uint64_t total = kNode;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::uint64_t child = measure(dictionary ? v.valueAt(i) : v.at(i), limit, seen);
        if (child == kOver) return kOver;
        const std::uint64_t add = child + (dictionary ? v.keyAt(i).size() : 0);
        if (add < child || add > limit - total) return kOver;
        total += add;
    }
    seen.emplace(run, total);
    return total;
}

}  // namespace

std::optional<std::uint64_t> expandedBytes(Value v, std::uint64_t limit) {
    if (!v) return 0;
    if (limit < detail::kWalkValueBytes) return std::nullopt;
    std::unordered_map<std::uint64_t, std::uint64_t> seen;
    const std::uint64_t total = measure(v, limit, seen);
    if (total == kOver || total > limit) return std::nullopt;  // a lone text past the limit
    return total;
}

namespace detail {

long long XmlInput::readAt(char* out, std::size_t n, std::uint64_t offset) const noexcept {
    if (offset >= size) return 0;
    n = std::min<std::uint64_t>(n, size - offset);
    if (fd < 0) {
        std::memcpy(out, bytes.data() + offset, n);
        return static_cast<long long>(n);
    }
    return preadFully(fd, out, n, static_cast<off_t>(offset));
}

}  // namespace detail

}  // namespace ov::plist
