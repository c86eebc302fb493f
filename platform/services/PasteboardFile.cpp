//===- PasteboardFile.cpp - pasteboard content at the system's edge ---*- C++ -*-===//
#include "platform/services/PasteboardFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistWriter.h"
#include "platform/system/Files.h"

namespace ov::platform {
namespace {

// Turns a pasteboard's content into a single XML property list and back, and reads input of
// bounded size from a path or standard input. Encoding walks the declared types and stores the
// bytes of each under its MIME name; decoding checks every entry, then declares the types and
// fills them. One table translates names in both directions, and a name it lacks passes through
// unchanged.
struct TypeName {
    std::string_view type;
    std::string_view mime;
};

// The system's names of the flavors it knows by a four-character code.
constexpr TypeName kKnownTypes[] = {
    {"CorePasteboardFlavorType 0x6D6C7678", "application/x-melvano-library+xml"},
};

// Rounds down to whole units: 1 << 30 gives "1 GiB", and so does 3 << 29.
std::string gibibytes(std::uint64_t bytes) { return std::to_string(bytes >> 30) + " GiB"; }

Expected<std::string> readAll(int fd, std::uint64_t limit, const std::string& what) {
    int failure = 0;
    std::optional<std::string> bytes = readToEnd(fd, limit, &failure);
    if (bytes) return std::move(*bytes);
    if (failure == EFBIG) return fail(ErrorCode::TooLarge, what + " is larger than " + gibibytes(limit));
    return fail(ErrorCode::Io, "cannot read " + what + ": " + std::strerror(failure));
}

}  // namespace

std::string mimeTypeForPasteboardType(std::string_view type) {
    for (const TypeName& t : kKnownTypes)
        if (t.type == type) return std::string(t.mime);
    return std::string(type);
}

std::string pasteboardTypeForMimeType(std::string_view mime) {
    for (const TypeName& t : kKnownTypes)
        if (t.mime == mime) return std::string(t.type);
    return std::string(mime);
}

std::string encodePasteboardFile(const Pasteboard& pasteboard) {
    ov::plist::MutableValue file = ov::plist::MutableValue::dictionary();
    for (const std::string& type : pasteboard.types()) {
        // types() and dataForType() lock separately, so the content may change in between; a type
        // gone by now gives none and is skipped like one never filled.
        std::optional<std::string> data = pasteboard.dataForType(type);
        if (!data) continue;
        const auto* begin = reinterpret_cast<const std::byte*>(data->data());
        file.set(mimeTypeForPasteboardType(type), ov::plist::MutableValue::data({begin, data->size()}));
    }
    return ov::plist::writeXml(ov::plist::buildHandle(file).value());
}

Expected<void> decodePasteboardFile(std::string&& bytes, Pasteboard& pasteboard, const void* owner) {
    ov::plist::ReadResult result = ov::plist::readBuffer(std::move(bytes));
    if (!result) return fail(ErrorCode::Unsupported, "not a pasteboard file: " + result.error.describe());
    return decodePasteboardFile(result.root(), pasteboard, owner);
}

Expected<void> decodePasteboardFile(const plist::Value& root, Pasteboard& pasteboard, const void* owner) {
    if (!root.is(ov::plist::Type::Dictionary))
        return fail(ErrorCode::Unsupported, "not a pasteboard file: the top level is not a dictionary");
    // Checked whole before anything is declared, so that a bad file changes nothing.
    std::vector<std::string> types;
    // Adds one type per entry, repeats included, so that types[i] still belongs to entry i in the
    // second loop.
    for (std::size_t i = 0; i < root.size(); ++i) {
        if (!root.valueAt(i).asData())
            return fail(ErrorCode::Unsupported,
                        "not a pasteboard file: the entry " + std::string(root.keyAt(i)) + " is not data");
        types.push_back(pasteboardTypeForMimeType(root.keyAt(i)));
    }
    pasteboard.declareTypes(types, owner);
    // Two keys can name one type, as when a file has both the MIME name and the flavor name of the
    // library type. declareTypes then makes one entry, and the later key's data replaces the
    // earlier.
    for (std::size_t i = 0; i < root.size(); ++i) {
        const auto data = *root.valueAt(i).asData();
        pasteboard.setData(std::string(reinterpret_cast<const char*>(data.data()), data.size()), types[i]);
    }
    return succeeded();
}

Expected<std::string> readBoundedInput(const std::string& path, std::uint64_t limit) {
    // A file really named "-" has to be given as "./-".
    if (path == "-") return readAll(STDIN_FILENO, limit, "standard input");
    OpenResult opened = openForReading(path, limit);
    if (!opened) {
        if (opened.failure == OpenFailure::TooLarge)
            return fail(ErrorCode::TooLarge, path + " is larger than " + gibibytes(limit));
        return fail(ErrorCode::Io, opened.reason);
    }
    // The limit applies to the read as well as to the opening, so a file that grows in between is
    // still refused.
    return readAll(opened.file->fd(), limit, path);
}

}  // namespace ov::platform
