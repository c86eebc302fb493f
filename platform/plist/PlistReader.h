//===- PlistReader.h - read XML and binary property lists ---*- C++ -*-===//
//
// Reads a whole property list into one immutable Document that holds its content, not
// the input's bytes: the input is read in pieces. The format is known from
// the content: "bplist00" begins a binary list, anything else is read as XML (UTF-8,
// with or without a byte-order mark), or as JSON when the options ask for it. A malformed input yields no document and an
// error that says where: line and column for XML (both 1-based; the column counts
// bytes, not characters), a byte offset for a binary list. Nothing outside the given
// file or buffer is read: no DTD, no external entity; only the five predefined
// entities and numeric character references are expanded.
//
// Owns: a ReadResult shares ownership of its document. Threads: the functions are
// reentrant; a result may be read from any thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/plist/PlistDocument.h"
#include "platform/plist/PlistValue.h"
#include "platform/system/Export.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ov::plist {

enum class ReadErrorCode {
    None,
    Io,               ///< the file could not be opened or read, or is not a regular file (message names the reason)
    Empty,            ///< no value at all
    Truncated,        ///< the input ends inside a value
    Syntax,           ///< malformed markup, text where none may be, a misplaced element
    UnbalancedTag,    ///< a closing tag that does not match the open element
    UnknownTag,       ///< an element that is not part of a property list
    KeyWithoutValue,  ///< a dictionary key not followed by a value
    BadBase64,
    BadDate,
    BadNumber,  ///< an integer or real that does not parse or does not fit 64 bits
    BadUtf8,
    BadEntity,     ///< an entity other than the predefined ones, or a bad character reference
    TooDeep,       ///< containers nested deeper than the reader's fixed limit
    TooLarge,      ///< more than the reader can index (4 GiB of input, 2^32 nodes)
    ExpandsTooFar,  ///< a binary list's shared objects expand past ReadOptions::maxExpandedBytes
    BadBinary,     ///< a binary list's header, trailer, offsets or objects are malformed
    BinaryCycle,   ///< a binary list's object references loop
    TrailingData,  ///< something other than white space or comments after the value
    OutOfMemory,   ///< memory for the document could not be had ("out of memory")
};

struct OV_PLATFORM_EXPORT ReadError {
    ReadErrorCode code = ReadErrorCode::None;
    std::string message;
    std::uint64_t byteOffset = 0;
    std::uint32_t line = 0, column = 0;  // XML only; 1-based, column in bytes
    bool binary = false;

    /// "line 12, column 5: unknown tag <foo>" or "byte 40: object reference out of
    /// range"; an I/O error is its message alone.
    [[nodiscard]] std::string describe() const;
};

struct OV_PLATFORM_EXPORT ReadResult {
    std::shared_ptr<const Document> document;
    ReadError error;

    [[nodiscard]] explicit operator bool() const noexcept { return static_cast<bool>(document); }
    [[nodiscard]] Value root() const noexcept { return document ? document->root() : Value{}; }
};

/// What a list is read in: pieces of this many bytes into reused buffers (a value
/// longer than a piece grows its buffer). Small pieces exist for tests of values that
/// span two pieces.
inline constexpr std::size_t kDefaultPieceBytes = std::size_t{1} << 20;

/// The most a read lets a binary list's shared objects expand to by default. A document
/// holds each object once, but a walk of its tree (a JSON or XML text of it, a model that
/// copies its texts) meets a shared one as often as it is referenced: every string, key
/// and data value as often as it is reached, and 12 bytes per value. No list written from
/// an XML one of the largest size read comes near it.
inline constexpr std::uint64_t kDefaultMaxExpandedBytes = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kUnlimitedExpansion = UINT64_MAX;

struct OV_PLATFORM_EXPORT ReadOptions {
    std::size_t pieceBytes = kDefaultPieceBytes;
    /// Refuses (ExpandsTooFar) a binary list whose tree a walk would meet as more bytes;
    /// kUnlimitedExpansion for a reader that never walks the whole tree. XML has no
    /// sharing: its tree is as large as its text.
    std::uint64_t maxExpandedBytes = kDefaultMaxExpandedBytes;
    /// Also reads JSON as writeJson writes it: an input whose first byte other than white
    /// space (and a byte-order mark) is not '<'. Errors have line and column, as XML's.
    bool json = false;
};

/// What a walk of v's whole tree meets, counted as ReadOptions::maxExpandedBytes counts
/// it (12 bytes per value, a string's, key's or data value's bytes each time it is met);
/// none once that passes `limit`. A container shared by several places is measured once.
[[nodiscard]] OV_PLATFORM_EXPORT std::optional<std::uint64_t> expandedBytes(Value v, std::uint64_t limit);

[[nodiscard]] OV_PLATFORM_EXPORT ReadResult readFile(const std::string& path, const ReadOptions& options = {});
/// Reads the bytes; the document keeps none of them.
[[nodiscard]] OV_PLATFORM_EXPORT ReadResult readMemory(std::string_view bytes, const ReadOptions& options = {});
/// The same as readMemory (the bytes are freed when the read ends).
[[nodiscard]] OV_PLATFORM_EXPORT ReadResult readBuffer(std::string&& bytes, const ReadOptions& options = {});

[[nodiscard]] OV_PLATFORM_EXPORT const char* readErrorCodeName(ReadErrorCode code) noexcept;

}  // namespace ov::plist
