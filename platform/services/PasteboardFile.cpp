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

struct TypeName {
    std::string_view type;
    std::string_view mime;
};

// The system's names of the flavors it knows by a four-character code.
constexpr TypeName kKnownTypes[] = {
    {"CorePasteboardFlavorType 0x6D6C7678", "application/x-melvano-library+xml"},
};

std::string gibibytes(std::uint64_t bytes) { return std::to_string(bytes >> 30) + " GiB"; }

std::optional<std::string> readAll(int fd, std::uint64_t limit, const std::string& what, std::string* error) {
    int failure = 0;
    std::optional<std::string> bytes = readToEnd(fd, limit, &failure);
    if (!bytes && error)
        *error = failure == EFBIG ? what + " is larger than " + gibibytes(limit)
                                  : "cannot read " + what + ": " + std::strerror(failure);
    return bytes;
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
        std::optional<std::string> data = pasteboard.dataForType(type);
        if (!data) continue;
        const auto* begin = reinterpret_cast<const std::byte*>(data->data());
        file.set(mimeTypeForPasteboardType(type), ov::plist::MutableValue::data({begin, data->size()}));
    }
    return ov::plist::writeXml(ov::plist::buildHandle(file).value());
}

bool decodePasteboardFile(std::string&& bytes, Pasteboard& pasteboard, const void* owner, std::string* error) {
    ov::plist::ReadResult result = ov::plist::readBuffer(std::move(bytes));
    if (!result) {
        if (error) *error = "not a pasteboard file: " + result.error.describe();
        return false;
    }
    return decodePasteboardFile(result.root(), pasteboard, owner, error);
}

bool decodePasteboardFile(const plist::Value& root, Pasteboard& pasteboard, const void* owner, std::string* error) {
    if (!root.is(ov::plist::Type::Dictionary)) {
        if (error) *error = "not a pasteboard file: the top level is not a dictionary";
        return false;
    }
    // Checked whole before anything is declared, so that a bad file changes nothing.
    std::vector<std::string> types;
    for (std::size_t i = 0; i < root.size(); ++i) {
        if (!root.valueAt(i).asData()) {
            if (error) *error = "not a pasteboard file: the entry " + std::string(root.keyAt(i)) + " is not data";
            return false;
        }
        types.push_back(pasteboardTypeForMimeType(root.keyAt(i)));
    }
    pasteboard.declareTypes(types, owner);
    for (std::size_t i = 0; i < root.size(); ++i) {
        const auto data = *root.valueAt(i).asData();
        pasteboard.setData(std::string(reinterpret_cast<const char*>(data.data()), data.size()), types[i]);
    }
    return true;
}

std::optional<std::string> readBoundedInput(const std::string& path, std::uint64_t limit, std::string* error) {
    if (path == "-") return readAll(STDIN_FILENO, limit, "standard input", error);
    OpenResult opened = openForReading(path, limit);
    if (!opened) {
        if (error)
            *error =
                opened.failure == OpenFailure::TooLarge ? path + " is larger than " + gibibytes(limit) : opened.reason;
        return std::nullopt;
    }
    std::optional<std::string> bytes = readAll(opened.file->fd(), limit, path, error);
    return bytes;
}

}  // namespace ov::platform
