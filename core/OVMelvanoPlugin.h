//===- OVMelvanoPlugin.h - the plug-in's principal class ---*- C++ -*-===//
//
// Shows the library of the Melvano player: finds its library file through the shared
// preferences, builds the tree of playlists and the movie tree on a load worker, follows
// the file and the preferences through the path watcher, and answers the host's
// questions about identity and icons.
//
// Owns: what its fields hold (released at teardown); what it makes for a caller passes
// to the caller. Threads: host threads, the load worker, the main thread (movie list)
// and the path watcher's delivery thread; the text fields are copied under _fieldsLock,
// the version is atomic, the movie list changes only on the main thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/OVMediaManagerDescription.h"
#include "host/OVMediaManagerExchange.h"
#include "host/OVMelvanoMediaManager.h"
#include "host/OVPathWatcher.h"
#include "platform/Bundle.h"
#include "platform/plist/PlistValue.h"

namespace ov::library {
class TrackIndex;
}

/// Hashes a track ID text of any string type, so that a lookup by a view allocates nothing.
/// Deliberately not noexcept: the standard library then keeps each key's hash in its node,
/// and a lookup among 100,000 tracks compares hashes instead of rehashing chained keys.
struct OVTrackIDHash {
    using is_transparent = void;
    [[nodiscard]] std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};

/// Track ID text → media object, built by the playlist walk.
using OVTrackTable = std::unordered_map<std::string, OVMediaObjectPtr, OVTrackIDHash, std::equal_to<>>;

class OVMelvanoPlugin final : public OVMelvanoMediaManager,
                              public OVMediaManagerPlugin_MustImplement,
                              public OVPathWatcherObserver,
                              public OVMediaManagerDescription,
                              public OVMediaManagerExchange {
    struct PrivateTag {};

public:
    /// Construction (init): none when the base's internal constructor fails.
    [[nodiscard]] static std::shared_ptr<OVMelvanoPlugin> create();
    explicit OVMelvanoPlugin(PrivateTag);
    ~OVMelvanoPlugin() override;  // teardown (dealloc)

    // Library location.
    [[nodiscard]] std::optional<std::string> dBasePath() const override;
    void setDBasePath(std::optional<std::string> path);
    [[nodiscard]] bool canLoadData() override;
    [[nodiscard]] bool appInstalled() const override;
    [[nodiscard]] std::optional<std::string> MelvanoApplicationVersion() const override;
    [[nodiscard]] bool loadedMelvanoArtworkFramework() const override;
    void syncToTavrosPlistDBasePath();

    // Change watching.
    bool loadData() override;
    void unloadData() override;
    void setAutoReloadEnabled(bool enabled) override;
    void watchedPathChanged(const std::string& path, std::uint64_t flags) override;

    // Load driver.
    OVMediaGroupPtr performLoadData() override;
    void _finishedMoviePlaylistLoading(OVMediaGroupPtr movieRoot);

    // Published collections.
    /// The movie list itself (at most one element: the movie root). Read it on the main
    /// thread, where it changes.
    [[nodiscard]] const std::vector<OVMediaGroupPtr>& moviePlaylists() const noexcept override { return _movieGroups; }
    [[nodiscard]] const std::vector<OVMediaGroupPtr>& movieGroups() const noexcept { return _movieGroups; }
    [[nodiscard]] std::vector<OVMediaGroupPtr> playlists() const { return mediaGroups(); }
    [[nodiscard]] std::vector<OVMediaObjectPtr> allSongs() const { return mediaObjects(); }
    [[nodiscard]] ov::plist::Handle dictionaryWithPlaylists(const std::vector<OVMediaGroupPtr>& groups) const;
    [[nodiscard]] ov::plist::Handle dictionaryWithSongs(const std::vector<OVMediaObjectPtr>& objects) const;

    // Library records.
    [[nodiscard]] OVMediaObjectPtr playlistTrackFromDictionary(const ov::plist::Handle& track) const;
    [[nodiscard]] OVGroupType playlistTypeIdentifierFromDictionary(ov::plist::Value playlist) const;
    [[nodiscard]] OVMediaGroupPtr playlistFromDictionary(const ov::plist::Handle& playlist, const OVTrackTable& tracks) const;
    void createPodcastSubscriptionGroups(OVMediaGroup& group) const;
    [[nodiscard]] std::vector<OVMediaGroupPtr> playlistsInDictionary(ov::plist::Value library) const;

    // Identity and icons.
    [[nodiscard]] std::string uniqueID() const override { return "Melvano Media Manager"; }
    [[nodiscard]] std::string rootMediaGroupTitle() const override { return "Melvano"; }
    [[nodiscard]] OVImagePtr rootMediaGroupIcon() override;
    OVImagePtr displayImage();
    std::string displayName();
    [[nodiscard]] std::uintptr_t mediaTypesSupported() const noexcept override { return 5; }
    [[nodiscard]] std::uintptr_t displayMediaTypesForBrowserType(std::uintptr_t browserType) const noexcept override;
    [[nodiscard]] std::intptr_t maxRating() const noexcept { return 100; }
    [[nodiscard]] OVImagePtr iconForMediaGroupTypeIdentifier(OVGroupType typeIdentifier) override;

    // Fields the load driver writes and the host's threads read.
    [[nodiscard]] std::intptr_t majorAppVersion() const noexcept override { return _majorAppVersion.load(); }
    void setMajorAppVersion(std::intptr_t version) noexcept { _majorAppVersion.store(version); }
    [[nodiscard]] std::optional<std::string> musicFolderPath() const override;

    // ---- Search options and the pasteboard (ui/OVMelvanoPluginSearch.cpp,
    // ui/OVMelvanoPluginPasteboard.cpp) ----
    /// searchOptions: the bundle's resource SearchOptions.plist, read afresh into a new
    /// document for each call.
    [[nodiscard]] ov::plist::Handle searchOptions(const OVMediaGroup* group) const override;
    /// The one flavor the writers add, as a flat list.
    [[nodiscard]] static std::vector<std::string> supportedPasteboardTypes();
    [[nodiscard]] std::vector<std::string> pasteboardTypes() const override { return supportedPasteboardTypes(); }
    bool writeMediaGroups(const std::vector<OVMediaGroupPtr>& groups, ov::platform::OVPasteboard& pasteboard) override;
    bool writeMediaObjects(const std::vector<OVMediaObjectPtr>& objects, ov::platform::OVPasteboard& pasteboard) override;
    [[nodiscard]] std::optional<std::vector<OVMediaGroupPtr>> mediaGroupsFromPasteboard(
        const ov::platform::OVPasteboard& pasteboard) const override;
    [[nodiscard]] std::optional<std::vector<OVMediaObjectPtr>> mediaObjectsFromPasteboard(
        const ov::platform::OVPasteboard& pasteboard) const override;
    // ---- end of search options and the pasteboard ----

    /// The preferences path with its tilde expanded (worked out afresh each time).
    [[nodiscard]] static std::string preferencesPath();

private:
    void init();
    void bindArtworkLibrary();
    void applyThreadPriorityPreference();
    void setMelvanoAppVersionString(std::optional<std::string> version);
    void setMusicFolderPath(std::optional<std::string> path);
    [[nodiscard]] OVImagePtr mediaObjectIcon(bool isProtected) const;

    // Library records.
    /// What every track of one walk shares, looked up once per walk rather than per track.
    struct TrackContext {
        std::shared_ptr<const std::string> pluginIdentifier;
        OVImagePtr icons[2][2];  // [protected][version above 9]
        bool iconKnown[2][2] = {};
    };
    [[nodiscard]] OVMediaObjectPtr playlistTrackFromDictionary(const ov::plist::Handle& track, TrackContext& context) const;
    /// playlistFromDictionary:tracks: over the walk's index of tracks by integer ID.
    [[nodiscard]] OVMediaGroupPtr playlistFromDictionary(const ov::plist::Handle& playlist, const ov::library::TrackIndex& tracks) const;
    /// The shared body: find(item's "Track ID" value) gives a const OVMediaObjectPtr*, or nullptr.
    template <class Find>
    [[nodiscard]] OVMediaGroupPtr playlistWithTracks(const ov::plist::Handle& playlist, const Find& find) const;
    /// iconForMediaGroupTypeIdentifier from the const builders: the lookup changes nothing.
    [[nodiscard]] OVImagePtr groupIcon(OVGroupType kind) const;
    /// Replaces a split podcasts group's media objects by its subscriptions', in child order.
    static void takeMediaObjectsFromChildGroups(OVMediaGroup& group);

    std::unique_ptr<std::mutex> _watchedPathChangedLock;
    std::unique_ptr<std::recursive_mutex> _appIconLock;
    OVImagePtr _appIcon;
    std::vector<OVMediaGroupPtr> _movieGroups;

    mutable std::mutex _fieldsLock;  // guards the three texts below: copies only
    std::optional<std::string> _dBasePath;
    std::optional<std::string> _MelvanoAppVersionString;
    std::optional<std::string> _musicFolderPath;
    std::atomic<std::intptr_t> _majorAppVersion{0};

    std::shared_ptr<ov::platform::LoadedLibrary> _artworkBundle;
    std::unique_ptr<std::mutex> _MelvanoAccessLock;
    void* _MelvanoAccessContext = nullptr;
};
