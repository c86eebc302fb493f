//===- OVMelvanoPluginLoadDriver.cpp - the library file to the published tree and movie tree ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

#include "library/LibraryFile.h"
#include "library/LibraryRoot.h"
#include "library/MovieTree.h"
#include "library/PlaylistWalk.h"
#include "platform/system/RunLoop.h"

#include <new>

OVMediaGroupPtr OVMelvanoPlugin::performLoadData() {
    try {
        return readAndBuildTree();
    } catch (const std::bad_alloc&) {
        // The worker's handler ends the load and keeps the previous tree; the reason is
        // kept here, as a read failure is, for whoever asks why there is no tree.
        setLoadFailure("cannot read the library " + dBasePath().value_or("") + ": out of memory");
        throw;
    }
}

OVMediaGroupPtr OVMelvanoPlugin::readAndBuildTree() {
    // Freshness: one query of the file's attributes, nothing else, when it is unchanged.
    const std::optional<std::string> path = dBasePath();
    const ov::platform::Timestamp fileDate = ov::library::libraryFileDate(path);
    if (OVMediaGroupPtr current = rootMediaGroup(); current && fileDate == modificationDate()) return current;

    std::vector<OVMediaGroupPtr> list = readAndWalkLibrary(path);
    if (list.empty() && path && !loadFailure()) setLoadFailure(*path + " holds no playlist");
    if (!list.empty()) ov::library::shapeRoot(list, majorAppVersion(), rootMediaGroupIcon(), fileDate);
    OVMediaGroupPtr movieRoot = ov::library::makeMovieTree(list, libraryContext());
    return finishLoad(list, std::move(movieRoot), fileDate);
}

std::vector<OVMediaGroupPtr> OVMelvanoPlugin::readAndWalkLibrary(const std::optional<std::string>& path) {
    const ov::library::LibraryFile file = ov::library::readLibraryFile(path);
    setLoadFailure(file ? std::nullopt : std::optional<std::string>(file.failure));
    if (!file) return {};
    // The fields first: host threads may read them from here on, and the walk picks its
    // icons by the version just read.
    ov::library::LibraryVersion version = ov::library::libraryVersion(file.dictionary());
    setMajorAppVersion(version.major);
    setMelvanoAppVersionString(std::move(version.text));
    setMusicFolderPath(std::move(version.musicFolder));
    return playlistsInDictionary(file.dictionary());
}

OVMediaGroupPtr OVMelvanoPlugin::finishLoad(const std::vector<OVMediaGroupPtr>& list, OVMediaGroupPtr movieRoot,
                                            ov::platform::Timestamp fileDate) {
    // The only look at the cancel request: a cancelled run publishes nothing and leaves the
    // date, so the next run reads the file again.
    if (isCancelLoadData()) return nullptr;
    ov::platform::MainRunLoop::standard().performAndWait([&] { _finishedMoviePlaylistLoading(std::move(movieRoot)); });
    setModificationDate(fileDate);
    return list.empty() ? nullptr : list[0];
}
