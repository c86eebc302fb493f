//===- OutputFile.h - writing a tool's output to a file, or standard output ---*- C++ -*-===//
//
// The one way the tools write a file they were told to write. "-" is standard output.
// Any other target is written to a temporary file in the target's folder, synced and
// renamed over it only at commit, so a reader never sees half a file and a failure
// leaves the target as it was. A symbolic link is followed: the file it names is
// replaced and the link kept. An existing target that is not a regular file (a named
// pipe, a device, a socket, a folder) is refused before anything is written. The new
// file keeps the replaced file's permissions; a file that did not exist gets those the
// user's umask gives.
//
// Owns: the temporary file until commit (removed if never committed). Threads: one
// object on one thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Expected.h"
#include "platform/system/Export.h"

#include <string>
#include <string_view>

namespace ov::platform {

class OV_PLATFORM_EXPORT OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// A one-line error ("OUT is a named pipe, not a regular file; not replaced") when the
    /// target cannot be written.
    Expected<void> open(const std::string& target);
    /// Appends bytes; an error when they could not be written.
    Expected<void> write(std::string_view bytes);
    /// Makes the output the target's content; an error leaves the target untouched.
    Expected<void> commit();

    /// Where the bytes end up: the target with its links followed, or "-".
    [[nodiscard]] const std::string& destination() const noexcept { return _destination; }

private:
    void discard();

    std::string _destination;
    std::string _temporary;
    int _fd = -1;
    bool _toStandardOutput = false;
};

}  // namespace ov::platform
