//===- LibraryFile.cpp - the library file's date, its reading and what it says of itself ---*- C++ -*-===//
#include "library/LibraryFile.h"

#include "host/OVConstants.h"
#include "library/LibraryValues.h"
#include "platform/system/Files.h"

namespace ov::library {

// Reports no reason when the date query fails; the caller learns why only from readLibraryFile.
ov::platform::Timestamp libraryFileDate(const std::optional<std::string>& path) {
    if (path)
        if (const auto date = ov::platform::modificationDate(*path)) return *date;
    return ov::platform::Timestamp::distantPast();
}

LibraryFile readLibraryFile(const std::optional<std::string>& path) {
    LibraryFile file;
    if (!path) {
        file.failure = "no library is named";
        return file;
    }
    file.read = ov::plist::readFile(*path);
    // A view into the document that file.read owns, so it is used only while file lives.
    const ov::plist::Value library = file.dictionary();
    // The read error is tested first, so that a failed read is not reported as a wrong root type.
    // An empty dictionary fails although the read succeeded: test the LibraryFile, not its read.
    if (!file.read)
        file.failure = file.read.error.code == ov::plist::ReadErrorCode::Io
                           ? file.read.error.message
                           : "cannot read the library " + *path + ": " + file.read.error.describe();
    else if (!library.is(ov::plist::Type::Dictionary))
        file.failure =
            *path + " is not a library: its root is " + ov::plist::typeName(library.type()) + ", not a dictionary";
    else if (library.size() == 0) file.failure = *path + " holds no playlist";
    return file;
}

// "10.6.1" gives 10.
std::intptr_t majorVersionOf(std::string_view versionText) noexcept {
    // The leading integer stops at the first "." anyway: the first piece's reading.
    return static_cast<std::intptr_t>(leadingInteger(versionText));
}

LibraryVersion libraryVersion(ov::plist::Value library) {
    LibraryVersion version;
    version.text = ownedTextFor(library, OVMelvanoAppVersionKey);
    // The default of 3 stays only when the key is absent or not a string; a text without leading
    // digits, such as "beta", gives 0.
    if (version.text) version.major = majorVersionOf(*version.text);
    version.musicFolder = ownedTextFor(library, OVMelvanoMusicFolderKey);
    return version;
}

}  // namespace ov::library
