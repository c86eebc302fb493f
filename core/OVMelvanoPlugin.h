//===- OVMelvanoPlugin.h - the plug-in's principal class ---*- C++ -*-===//
//
// Shows the library of the Melvano player: finds its library file through the shared
// preferences, builds the tree of playlists and the movie tree on a load worker, follows
// the file and the preferences through the path watcher, and answers the host's
// questions about identity and icons. The library model itself is library/'s and the
// user-facing operations ui/'s; the methods here fill their context and view from this
// object's fields and hand their results on.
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
#include <vector>

#include "host/OVMediaArtworkProvider.h"
#include "host/OVMediaManagerContextMenus.h"
#include "host/OVMediaManagerDescription.h"
#include "host/OVMediaManagerExchange.h"
#include "host/OVMelvanoMediaManager.h"
#include "host/OVPathWatcher.h"
#include "library/LibraryContext.h"
#include "library/PlaylistGroups.h"
#include "platform/plist/PlistValue.h"
#include "platform/services/Bundle.h"
#include "ui/PluginIcons.h"
#include "ui/PluginView.h"

/// Track ID text → media object, as the host hands playlists their tracks.
using OVTrackTable = ov::library::TrackTable;

class OVMelvanoPlugin final : public OVMelvanoMediaManager,
                              public OVMediaManagerPlugin_MustImplement,
                              public OVPathWatcherObserver,
                              public OVMediaManagerDescription,
                              public OVMediaManagerContextMenus,
                              public OVMediaManagerExchange,
                              public ov::platform::MenuTarget,
                              public OVMediaArtworkProvider {
    struct PrivateTag {};

public:
    /// Construction (init): none when the base's internal constructor fails.
    [[nodiscard]] static std::shared_ptr<OVMelvanoPlugin> create();
    explicit OVMelvanoPlugin(PrivateTag);
    ~OVMelvanoPlugin() override;

    // The optional interfaces the host asks for: all four are adopted.
    [[nodiscard]] OVMediaManagerDescription* description() noexcept override { return this; }
    [[nodiscard]] OVMediaManagerExchange* exchange() noexcept override { return this; }
    [[nodiscard]] OVMediaManagerContextMenus* contextMenus() noexcept override { return this; }
    [[nodiscard]] OVMediaArtworkProvider* artwork() noexcept override { return this; }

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
    /// Publishes the movie tree (none empties the list). Main thread only.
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
    [[nodiscard]] OVMediaGroupPtr playlistFromDictionary(const ov::plist::Handle& playlist,
                                                         const OVTrackTable& tracks) const;
    void createPodcastSubscriptionGroups(OVMediaGroup& group) const;
    [[nodiscard]] std::vector<OVMediaGroupPtr> playlistsInDictionary(ov::plist::Value library) const;

    // Identity and icons.
    [[nodiscard]] std::string uniqueID() const override { return "Melvano Media Manager"; }
    [[nodiscard]] std::string rootMediaGroupTitle() const override { return "Melvano"; }
    [[nodiscard]] OVImagePtr rootMediaGroupIcon() override;
    OVImagePtr displayImage();
    std::string displayName();
    [[nodiscard]] std::uintptr_t mediaTypesSupported() const noexcept override;
    [[nodiscard]] std::uintptr_t displayMediaTypesForBrowserType(std::uintptr_t browserType) const noexcept override;
    [[nodiscard]] std::intptr_t maxRating() const noexcept { return 100; }
    [[nodiscard]] OVImagePtr iconForMediaGroupTypeIdentifier(OVGroupType typeIdentifier) override;

    // ---- Context menus and open/reveal actions (ui/ContextMenus.h) ----------
    [[nodiscard]] ov::platform::MenuPtr contextMenuForMediaGroup(const OVMediaGroupPtr& group) override;
    [[nodiscard]] ov::platform::MenuPtr contextMenuForMediaObject(const OVMediaObjectPtr& object,
                                                                  const OVMediaGroupPtr& group) override;
    void contextMenuOpen(const ov::platform::MenuItem& sender);
    void contextMenuReveal(const ov::platform::MenuItem& sender);
    /// "contextMenuOpen" and "contextMenuReveal", the actions of the plug-in's menu items.
    bool performMenuAction(const std::string& action, const ov::platform::MenuItem& sender) override;
    // ---- end of context menus ---------------------------------------------------------

    // --- Album artwork (ui/AlbumArtwork.h) ---
    /// albumArtworkForTrack: a video's desktop thumbnail, else the artwork library's picture;
    /// none without the bound library. Any thread; the library is entered under
    /// _MelvanoAccessLock, decoding runs outside it.
    [[nodiscard]] OVImagePtr albumArtworkForTrack(const OVMediaObject& track) override;
    [[nodiscard]] std::optional<std::string> artworkFrameworkPath() const override;
    // --- end of album artwork ---

    // Fields the load driver writes and the host's threads read.
    [[nodiscard]] std::intptr_t majorAppVersion() const noexcept override { return _majorAppVersion.load(); }
    void setMajorAppVersion(std::intptr_t version) noexcept { _majorAppVersion.store(version); }
    [[nodiscard]] std::optional<std::string> musicFolderPath() const override;
    [[nodiscard]] std::optional<std::string> loadFailure() const override;

    // ---- Search options and the pasteboard (ui/SearchOptions.h, ui/PasteboardFlavor.h) ----
    /// searchOptions: the bundle's resource SearchOptions.plist, read afresh into a new
    /// dictionary for each call.
    [[nodiscard]] std::optional<ov::plist::MutableValue> searchOptions(const OVMediaGroup* group) const override;
    /// The one flavor the writers add, as a flat list.
    [[nodiscard]] static std::vector<std::string> supportedPasteboardTypes();
    [[nodiscard]] std::vector<std::string> pasteboardTypes() const override { return supportedPasteboardTypes(); }
    bool writeMediaGroups(const std::vector<OVMediaGroupPtr>& groups, ov::platform::Pasteboard& pasteboard) override;
    bool writeMediaObjects(const std::vector<OVMediaObjectPtr>& objects, ov::platform::Pasteboard& pasteboard) override;
    [[nodiscard]] std::optional<std::vector<OVMediaGroupPtr>> mediaGroupsFromPasteboard(
        const ov::platform::Pasteboard& pasteboard) const override;
    [[nodiscard]] std::optional<std::vector<OVMediaObjectPtr>> mediaObjectsFromPasteboard(
        const ov::platform::Pasteboard& pasteboard) const override;
    // ---- end of search options and the pasteboard ----

private:
    /// What ui/'s operations read of the plug-in.
    class View final : public ov::ui::PluginView {
    public:
        explicit View(OVMelvanoPlugin& plugin) : _plugin(plugin) {}
        [[nodiscard]] const void* identity() const noexcept override { return &_plugin; }
        [[nodiscard]] std::shared_ptr<ov::platform::MenuTarget> menuTarget() const override;
        [[nodiscard]] OVMediaGroupPtr rootGroup() const override { return _plugin.rootMediaGroup(); }
        [[nodiscard]] std::vector<OVMediaGroupPtr> groups() const override { return _plugin.mediaGroups(); }
        [[nodiscard]] std::optional<std::string> versionText() const override;
        [[nodiscard]] std::shared_ptr<ov::platform::Bundle> bundle() const override { return _plugin.pluginBundle(); }
        [[nodiscard]] std::optional<std::string> localizedString(std::string_view key) const override;
        [[nodiscard]] OVImagePtr iconNamed(std::string_view name) const override { return _plugin.iconNamed(name); }
        [[nodiscard]] OVImagePtr hostGroupIcon(OVGroupType kind) const override;
        [[nodiscard]] OVImagePtr rootIcon() const override { return _plugin.rootMediaGroupIcon(); }
        [[nodiscard]] ov::library::LibraryContext libraryContext() const override { return _plugin.libraryContext(); }
        [[nodiscard]] ov::library::LibraryVersionKeys versionKeys() const override;

    private:
        OVMelvanoPlugin& _plugin;
    };

    void init();
    void bindArtworkLibrary();
    void applyThreadPriorityPreference();
    void setMelvanoAppVersionString(std::optional<std::string> version);
    void setMusicFolderPath(std::optional<std::string> path);
    void setLoadFailure(std::optional<std::string> reason);
    [[nodiscard]] OVMediaGroupPtr readAndBuildTree();

    /// The model's context from the fields as they are now.
    [[nodiscard]] ov::library::LibraryContext libraryContext() const;
    // The load driver's steps.
    /// Reads the library, records what it says of itself, and walks it; empty when the
    /// file is no library or holds no playlist.
    [[nodiscard]] std::vector<OVMediaGroupPtr> readAndWalkLibrary(const std::optional<std::string>& path);
    /// Unless cancelled: hands the movie tree to the main thread, records the file's date.
    [[nodiscard]] OVMediaGroupPtr finishLoad(const std::vector<OVMediaGroupPtr>& list, OVMediaGroupPtr movieRoot,
                                             ov::platform::Timestamp fileDate);

    /// Set at the end of construction: only then were file watches registered.
    bool _initialized = false;
    std::mutex _watchedPathChangedLock;
    View _view{*this};
    ov::ui::RootIcon _appIcon;
    ov::ui::PluginIcons _icons{_view};
    std::vector<OVMediaGroupPtr> _movieGroups;

    mutable std::mutex _fieldsLock;  // guards the four texts below: copies only
    std::optional<std::string> _dBasePath;
    std::optional<std::string> _MelvanoAppVersionString;
    std::optional<std::string> _musicFolderPath;
    std::optional<std::string> _loadFailure;
    std::atomic<std::intptr_t> _majorAppVersion{0};

    std::shared_ptr<ov::platform::LoadedLibrary> _artworkBundle;
    /// Set once, at construction, when the artwork-access library was bound.
    bool _artworkBound = false;
    std::mutex _MelvanoAccessLock;
    void* _MelvanoAccessContext = nullptr;
};
