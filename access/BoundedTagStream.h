//===- BoundedTagStream.h - a song's file as TagLib reads it, with no read beyond reason ---*- C++ -*-===//
//
// TagLib reads an atom, frame, chunk, block or object whole at the size its header claims
// (a file may claim 2 GiB for one picture, and a sparse file can hold that much), and keeps
// what it read. This stream stands between: a read that claims more than a picture may be,
// or more than is left of the file, is skipped before anything is allocated (TagLib finds
// nothing there and reads on after it), and all reads together stop at a budget a few
// pictures large (TagLib then sees the file end), which bounds what many smaller claims or
// Ogg pages can add up to.
//
// Owns: the stream it wraps. Threads: one reader.
//===----------------------------------------------------------------------------===//
#pragma once

#include <taglib/tiostream.h>

#include <cstdint>
#include <memory>

namespace ov::access {

class BoundedTagStream : public TagLib::IOStream {
public:
    /// largestRead bounds one read, budget all reads together.
    BoundedTagStream(std::unique_ptr<TagLib::IOStream> stream, std::uint64_t largestRead, std::uint64_t budget);

    [[nodiscard]] bool isOpen() const override { return _stream->isOpen(); }
    TagLib::FileName name() const override { return _stream->name(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    void seek(long offset, Position p = Beginning) override { _stream->seek(offset, p); }
    void clear() override { _stream->clear(); }
    long tell() const override { return _stream->tell(); }
    long length() override { return _length; }
    void truncate(long) override {}

private:
    std::unique_ptr<TagLib::IOStream> _stream;
    std::uint64_t _largestRead;
    std::uint64_t _budgetLeft;
    long _length;
};

}  // namespace ov::access
