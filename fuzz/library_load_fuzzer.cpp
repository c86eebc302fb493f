//===- library_load_fuzzer.cpp - libFuzzer target: the whole load of a library file ---*- C++ -*-===//
//
// Bytes to the property-list reader, the playlist walk, the root, the movie tree and the
// tree's JSON, as the plug-in's load and ovbrowse tree --json make them, on this thread
// alone (inputs this small stay below the sizes at which the walk and the writer take a
// second thread). Any input must be refused or give one JSON document, without a fault.
//===----------------------------------------------------------------------------===//
#include "app/ovbrowse/host/TreeOutput.h"
#include "library/LibraryFile.h"
#include "library/LibraryRoot.h"
#include "library/MovieTree.h"
#include "library/PlaylistWalk.h"
#include "platform/plist/PlistReader.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ov::plist::ReadResult read =
        ov::plist::readMemory(std::string_view(reinterpret_cast<const char*>(data), size));
    const ov::plist::Value library = read.root();
    if (!library.is(ov::plist::Type::Dictionary) || library.size() == 0) return 0;

    const ov::library::LibraryVersion version = ov::library::libraryVersion(library);
    const ov::library::LibraryContext context{version.major, std::make_shared<const std::string>("fuzz"), nullptr};
    std::vector<OVMediaGroupPtr> list = ov::library::playlistsInDictionary(library, context);
    if (list.empty()) return 0;
    ov::library::shapeRoot(list, version.major, nullptr, ov::platform::Timestamp::distantPast());
    const OVMediaGroupPtr movies = ov::library::makeMovieTree(list, context);

    const ov::app::browse::TreeView view{list[0], movies, version.text, version.major, version.musicFolder};
    std::string json;
    ov::app::browse::appendTreeJson(json, view);
    if (json.empty() || json.front() != '{' || json.back() != '}') std::abort();
    return 0;
}
