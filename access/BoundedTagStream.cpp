//===- BoundedTagStream.cpp - a song's file as TagLib reads it, with no read beyond reason ---*- C++ -*-===//
#include "access/BoundedTagStream.h"

#include <algorithm>

namespace ov::access {

namespace {

// Reads this small are TagLib's headers and scans, whatever the file claims; only larger
// ones are held to what is left of the file.
constexpr unsigned long kSmallRead = 64 * 1024;

}  // namespace

BoundedTagStream::BoundedTagStream(std::unique_ptr<TagLib::IOStream> stream, std::uint64_t largestRead,
                                   std::uint64_t budget)
    : _stream(std::move(stream)), _largestRead(largestRead), _budgetLeft(budget), _length(_stream->length()) {}

TagLib::ByteVector BoundedTagStream::readBlock(unsigned long length) {
    const long at = std::max(0L, _stream->tell());
    const auto left = static_cast<std::uint64_t>(std::max(0L, _length - at));
    if (length > _largestRead || (length > kSmallRead && length > left)) {
        // Skipped as if read, so that the reader goes on past it: what follows (another
        // picture, the next tag) may well be sound.
        _stream->seek(length >= left ? _length : at + static_cast<long>(length), Beginning);
        return {};
    }
    if (length > _budgetLeft) {
        // As at the end of the file: the reader's loops end here.
        _budgetLeft = 0;
        _stream->seek(0, End);
        return {};
    }
    TagLib::ByteVector data = _stream->readBlock(length);
    _budgetLeft -= std::min<std::uint64_t>(_budgetLeft, data.size());
    return data;
}

}  // namespace ov::access
