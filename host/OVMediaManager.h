//===- OVMediaManager.h - base class of every media manager ---*- C++ -*-===//
//
// The host keeps each manager's load state, load lock, published root group and
// bookkeeping. The load operations themselves (loadData ... iconNamed) are not the
// host's: a plug-in installs the one load machinery of the process
// (installLoadMachinery) and every manager that does not override an operation runs it.
// Until one is installed the operations do nothing and return false or none.
//
// A host begins to use a manager with beginHosting(): the first loadData, then the
// demand of the manager's load lock (loadDataLock(true)). Until the lock exists the
// machinery counts loading as not begun: a change of the library marks the content stale
// but starts no automatic reload, and unloadData does nothing. A host that never begins
// hosting gets neither, silently.
//
// Optional interfaces (description, exchange, context menus, artwork) are asked of the
// manager with the accessors below; each is nullptr when the plug-in does not adopt it.
//
// Owns: its root group, load lock and identity. Threads: the flags are atomics; the
// root group, modification date, identity and priority are copied under a short lock;
// the load operations may be called from any thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/OVHostExport.h"
#include "host/OVMediaGroup.h"
#include "platform/services/Bundle.h"
#include "platform/services/Observable.h"
#include "platform/system/Timestamp.h"

class OVMediaManager;
class OVMediaManagerDescription;
class OVMediaManagerExchange;
class OVMediaManagerContextMenus;
class OVMediaArtworkProvider;

/// The key under which a manager announces a newly published tree to its observers (on
/// the thread that published it, often a load worker).
inline constexpr std::string_view OVRootMediaGroupKey = "rootMediaGroup";

/// The load operations of every manager, supplied by a plug-in. Each takes the manager it
/// works on and calls back into the manager's (possibly overridden) operations.
class OV_HOST_EXPORT OVLoadMachinery {
public:
    virtual ~OVLoadMachinery() = default;
    virtual bool loadData(OVMediaManager& manager) const = 0;
    virtual bool reloadData(OVMediaManager& manager) const = 0;
    virtual bool _loadData(OVMediaManager& manager) const = 0;
    virtual void _loadDataIfNeeded(OVMediaManager& manager) const = 0;
    virtual void cancelLoadData(OVMediaManager& manager) const = 0;
    virtual void unloadData(OVMediaManager& manager) const = 0;
    virtual void _loadDataThreaded(OVMediaManager& manager) const = 0;
    virtual void _unloadDataThreaded(OVMediaManager& manager) const = 0;
    virtual void _performLoadData(OVMediaManager& manager) const = 0;
    virtual OVMediaGroupPtr performLoadData(OVMediaManager& manager) const = 0;
    virtual void lockLoadData(OVMediaManager& manager) const = 0;
    virtual void unlockLoadData(OVMediaManager& manager) const = 0;
    virtual bool isLoadingDisabled(const OVMediaManager& manager) const = 0;
    virtual OVImagePtr iconNamed(const OVMediaManager& manager, std::string_view name) const = 0;
    virtual void _privateInit(OVMediaManager& manager) const = 0;
    virtual void _privateDealloc(OVMediaManager& manager) const = 0;

protected:
    // The load state a machinery drives; nothing else changes it.
    static void setLoading(OVMediaManager& manager, bool loading) noexcept;
    static void setCancelLoadData(OVMediaManager& manager, bool cancel) noexcept;
    static void setLoadDataQueued(OVMediaManager& manager, bool queued) noexcept;
};

class OV_HOST_EXPORT OVMediaManager : public std::enable_shared_from_this<OVMediaManager>,
                                      public ov::platform::Observable {
public:
    OVMediaManager();
    virtual ~OVMediaManager();
    OVMediaManager(const OVMediaManager&) = delete;
    OVMediaManager& operator=(const OVMediaManager&) = delete;

    /// The base class's internal constructor, run by a derived class's construction
    /// before its own steps; false means the object could not be made.
    virtual bool _init();

    /// Installs the process's load machinery (the first installation wins; later ones of
    /// the same object are ignored). The machinery must live as long as the process.
    static void installLoadMachinery(const OVLoadMachinery* machinery) noexcept;
    [[nodiscard]] static const OVLoadMachinery* loadMachinery() noexcept;

    // Load state. Loading, queued and cancel requested are the load machinery's to change
    // (OVLoadMachinery's setters); a host reads them and asks with the load operations.
    [[nodiscard]] bool isLoading() const noexcept { return _loading.load(); }
    [[nodiscard]] bool needsReload() const noexcept { return _needsReload.load(); }
    /// Marks the content stale (or fresh), as a change of the library does; the next
    /// loadData then reads the library again.
    void setNeedsReload(bool stale) noexcept { _needsReload.store(stale); }
    [[nodiscard]] bool isCancelLoadData() const noexcept { return _cancelLoadData.load(); }
    [[nodiscard]] bool _isLoadDataQueued() const noexcept { return _loadDataQueued.load(); }
    [[nodiscard]] bool isAutoReloadEnabled() const noexcept { return _autoReloadEnabled.load(); }
    virtual void setAutoReloadEnabled(bool enabled);

    /// Begins a host's use of the manager: starts the first load (loadData, which also
    /// sets up the watching of the library) and then demands the load lock (see above),
    /// so that a change of the library reloads once auto reload is enabled. Returns
    /// loadData's answer; call it once, instead of the first loadData.
    bool beginHosting() {
        const bool started = loadData();
        (void)loadDataLock(true);
        return started;
    }
    /// True when no load runs and none is queued: what a host waits for after loadData.
    [[nodiscard]] bool hasLoadEnded() const noexcept { return !isLoading() && !_isLoadDataQueued(); }

    /// False until the load lock is first demanded with create = true (see above: hosts
    /// demand it when they begin to use the manager).
    [[nodiscard]] bool didCreateLoadDataLock() const noexcept { return _loadDataLockCreated.load(); }
    /// The manager's load lock; created on demand when create is true, else nullptr
    /// while it does not exist.
    [[nodiscard]] std::mutex* loadDataLock(bool create);

    // The published tree.
    [[nodiscard]] OVMediaGroupPtr rootMediaGroup() const;
    /// Publishes root (or none) and announces "rootMediaGroup" to observers.
    virtual void setRootMediaGroup(OVMediaGroupPtr root);
    /// With false: a new tree is being made; with true: the current tree is kept.
    virtual void checkAndCreateRootMediaGroup(bool keepCurrent);
    virtual void setLoaded();
    [[nodiscard]] bool isLoaded() const noexcept { return _loaded.load(); }

    // Batching of change notifications.
    void beginBatch();
    void commitBatch();
    void setCanBatch(bool canBatch) noexcept { _canBatch.store(canBatch); }
    [[nodiscard]] bool canBatch() const noexcept { return _canBatch.load(); }
    [[nodiscard]] int openBatches() const noexcept { return _openBatches.load(); }

    // Load priority, 0.0 lowest to 1.0 highest (default 0.5).
    [[nodiscard]] double loadThreadPriority() const noexcept { return _loadThreadPriority.load(); }
    void setLoadThreadPriority(double priority) noexcept { _loadThreadPriority.store(priority); }

    /// The date of the last completed load.
    [[nodiscard]] ov::platform::Timestamp modificationDate() const;
    void setModificationDate(ov::platform::Timestamp date);

    // Identity, given by the plug-in registry when it makes the manager from a bundle.
    [[nodiscard]] std::shared_ptr<const std::string> pluginIdentifier() const;
    void setPluginIdentifier(std::string identifier);
    [[nodiscard]] std::shared_ptr<ov::platform::Bundle> pluginBundle() const;
    void setPluginBundle(std::shared_ptr<ov::platform::Bundle> bundle);
    /// The entry of the bundle's string table in the user's language (Resources/LANG.lproj/
    /// Localizable.plist, else Resources/Localizable.plist); none when missing.
    [[nodiscard]] std::optional<std::string> localizedString(std::string_view key) const;

    /// Every group reachable from the published root through child groups, depth first,
    /// root first, each once.
    [[nodiscard]] std::vector<OVMediaGroupPtr> mediaGroups() const;
    /// Every distinct media object of those groups, in order of first appearance.
    [[nodiscard]] std::vector<OVMediaObjectPtr> mediaObjects() const;

    // Load operations: run the installed load machinery unless overridden.
    virtual bool loadData();
    virtual bool reloadData();
    virtual bool _loadData();
    virtual void _loadDataIfNeeded();
    virtual void cancelLoadData();
    virtual void unloadData();
    virtual void _loadDataThreaded();
    virtual void _unloadDataThreaded();
    virtual void _performLoadData();
    virtual OVMediaGroupPtr performLoadData();
    virtual void lockLoadData();
    virtual void unlockLoadData();
    [[nodiscard]] virtual bool isLoadingDisabled() const;
    [[nodiscard]] virtual OVImagePtr iconNamed(std::string_view name) const;
    virtual void _privateInit();
    virtual void _privateDealloc();
    /// Whether the manager can load at all; asked before every load. The base says true.
    [[nodiscard]] virtual bool canLoadData();

    // Optional interfaces. A manager may adopt any of these; each accessor returns the
    // manager seen through that interface, or nullptr when it does not adopt it (the
    // base adopts none). Hosts ask here rather than casting, so that no type information
    // has to cross the plug-in's boundary.
    /// What the library is: its file, the version that wrote it, identity, media types.
    [[nodiscard]] virtual OVMediaManagerDescription* description() noexcept { return nullptr; }
    /// Search options and reading groups and media objects back from a pasteboard.
    [[nodiscard]] virtual OVMediaManagerExchange* exchange() noexcept { return nullptr; }
    /// The context menus of groups and media objects.
    [[nodiscard]] virtual OVMediaManagerContextMenus* contextMenus() noexcept { return nullptr; }
    /// Album artwork of tracks.
    [[nodiscard]] virtual OVMediaArtworkProvider* artwork() noexcept { return nullptr; }

protected:
    void setLoading(bool loading) noexcept;
    void setCancelLoadData(bool cancel) noexcept { _cancelLoadData.store(cancel); }
    void _setLoadDataQueued(bool queued) noexcept { _loadDataQueued.store(queued); }

private:
    friend class OVLoadMachinery;

    std::atomic<bool> _loading{false};
    std::atomic<bool> _needsReload{true};
    std::atomic<bool> _cancelLoadData{false};
    std::atomic<bool> _loadDataQueued{false};
    std::atomic<bool> _autoReloadEnabled{false};
    std::atomic<bool> _loadDataLockCreated{false};
    std::atomic<bool> _loaded{false};
    std::atomic<bool> _canBatch{true};
    std::atomic<int> _openBatches{0};
    std::atomic<double> _loadThreadPriority{0.5};

    mutable std::mutex _stateLock;  // guards the fields below
    std::unique_ptr<std::mutex> _loadDataLock;
    OVMediaGroupPtr _rootMediaGroup;
    ov::platform::Timestamp _modificationDate = ov::platform::Timestamp::distantPast();
    std::shared_ptr<const std::string> _pluginIdentifier;
    std::shared_ptr<ov::platform::Bundle> _pluginBundle;
    mutable ov::plist::Handle _stringTable;
    mutable bool _stringTableRead = false;
};

using OVMediaManagerPtr = std::shared_ptr<OVMediaManager>;

inline void OVLoadMachinery::setLoading(OVMediaManager& manager, bool loading) noexcept { manager.setLoading(loading); }
inline void OVLoadMachinery::setCancelLoadData(OVMediaManager& manager, bool cancel) noexcept {
    manager.setCancelLoadData(cancel);
}
inline void OVLoadMachinery::setLoadDataQueued(OVMediaManager& manager, bool queued) noexcept {
    manager._setLoadDataQueued(queued);
}

/// The marker interface every principal class adopts; it declares no operations.
class OV_HOST_EXPORT OVMediaManagerPlugin_MustImplement {
protected:
    ~OVMediaManagerPlugin_MustImplement() = default;
};
