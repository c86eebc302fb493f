//===- OVMelvanoPluginModel.cpp - the library model's operations, with this plug-in's context ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

#include "library/LibraryDictionaries.h"
#include "library/PlaylistKinds.h"
#include "library/PlaylistWalk.h"
#include "library/PodcastSubscriptions.h"
#include "library/TrackConversion.h"

// Built afresh on each call, so it carries the major version as it is at that moment.
// readAndWalkLibrary stores the version it has just read before it calls playlistsInDictionary,
// and the walk relies on that order. The context points at this object's _icons, so it must not
// outlive the plug-in.
ov::library::LibraryContext OVMelvanoPlugin::libraryContext() const {
    return {majorAppVersion(), pluginIdentifier(), &_icons};
}

OVMediaObjectPtr OVMelvanoPlugin::playlistTrackFromDictionary(const ov::plist::Handle& track) const {
    const ov::library::LibraryContext context = libraryContext();
    return ov::library::TrackConverter(context).playlistTrackFromDictionary(track);
}

// Takes no context: the kind follows from the playlist record alone, whatever the version or
// icons.
OVGroupType OVMelvanoPlugin::playlistTypeIdentifierFromDictionary(ov::plist::Value playlist) const {
    return ov::library::playlistTypeIdentifierFromDictionary(playlist);
}

OVMediaGroupPtr OVMelvanoPlugin::playlistFromDictionary(const ov::plist::Handle& playlist,
                                                        const OVTrackTable& tracks) const {
    return ov::library::playlistFromDictionary(playlist, tracks, libraryContext());
}

void OVMelvanoPlugin::createPodcastSubscriptionGroups(OVMediaGroup& group) const {
    ov::library::createPodcastSubscriptionGroups(group, libraryContext());
}

std::vector<OVMediaGroupPtr> OVMelvanoPlugin::playlistsInDictionary(ov::plist::Value library) const {
    return ov::library::playlistsInDictionary(library, libraryContext());
}

ov::plist::Handle OVMelvanoPlugin::dictionaryWithPlaylists(const std::vector<OVMediaGroupPtr>& groups) const {
    // Both texts are copies taken under _fieldsLock, and both are empty until a load has read a
    // library file.
    return ov::library::dictionaryWithPlaylists(groups, {MelvanoApplicationVersion(), musicFolderPath()});
}

ov::plist::Handle OVMelvanoPlugin::dictionaryWithSongs(const std::vector<OVMediaObjectPtr>& objects) const {
    return ov::library::dictionaryWithSongs(objects, {MelvanoApplicationVersion(), musicFolderPath()});
}

void OVMelvanoPlugin::_finishedMoviePlaylistLoading(OVMediaGroupPtr movieRoot) {
    // Both keys announce the same list, so the change is bracketed for each, closing in reverse
    // order.
    willChangeValueForKey(OVMovieGroupsKey);
    willChangeValueForKey("moviePlaylists");
    _movieGroups.clear();
    // With no movie root the list stays empty, and observers are still told.
    if (movieRoot) _movieGroups.push_back(std::move(movieRoot));
    didChangeValueForKey("moviePlaylists");
    didChangeValueForKey(OVMovieGroupsKey);
}
