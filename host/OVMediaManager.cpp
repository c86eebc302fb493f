//===- OVMediaManager.cpp - the host's state of every media manager ---*- C++ -*-===//
#include "host/OVMediaManager.h"

#include <unordered_set>

#include "host/OVMediaGroupWalk.h"
#include "platform/desktop/Localization.h"
#include "platform/plist/PlistReader.h"
#include "platform/system/RunLoop.h"

namespace {

// Goes from null to one installed object at most once and is never reset, so a pointer read from
// it stays the current one. Each forwarded load operation below reads it afresh, so a manager made
// before the installation uses the machinery from its next call on.
std::atomic<const OVLoadMachinery*> gLoadMachinery{nullptr};

constexpr std::string_view kRootMediaGroupKey = OVRootMediaGroupKey;

}  // namespace

OVMediaManager::OVMediaManager() = default;
OVMediaManager::~OVMediaManager() = default;

bool OVMediaManager::_init() { return true; }

void OVMediaManager::installLoadMachinery(const OVLoadMachinery* machinery) noexcept {
    if (!machinery) return;
    const OVLoadMachinery* expected = nullptr;
    // The exchange succeeds only while the pointer is null, so a second installation changes
    // nothing, whichever object it brings. Its release half pairs with the acquire load in
    // loadMachinery: a thread that sees the pointer also sees what the installer wrote before it.
    gLoadMachinery.compare_exchange_strong(expected, machinery, std::memory_order_acq_rel);
}

const OVLoadMachinery* OVMediaManager::loadMachinery() noexcept {
    return gLoadMachinery.load(std::memory_order_acquire);
}

void OVMediaManager::setLoading(bool loading) noexcept {
    // Stored before the wake-up, so that a loop woken by it reads the new value.
    _loading.store(loading);
    // A host driving the main loop until a load ends must look at the flag again.
    ov::platform::MainRunLoop::standard().wakeUp();
}

void OVMediaManager::setAutoReloadEnabled(bool enabled) { _autoReloadEnabled.store(enabled); }

std::mutex* OVMediaManager::loadDataLock(bool create) {
    // The check and the creation share one lock, so two threads asking at once get the same mutex.
    // The pointer handed out stays good for the manager's lifetime, since the mutex is never
    // replaced or reset.
    std::lock_guard guard(_stateLock);
    if (!_loadDataLock && create) {
        _loadDataLock = std::make_unique<std::mutex>();
        _loadDataLockCreated.store(true);
    }
    return _loadDataLock.get();
}

OVMediaGroupPtr OVMediaManager::rootMediaGroup() const {
    std::lock_guard guard(_stateLock);
    return _rootMediaGroup;
}

void OVMediaManager::setRootMediaGroup(OVMediaGroupPtr root) {
    // Both announcements are made without _stateLock: an observer that calls rootMediaGroup() in
    // answer takes that lock, and std::mutex cannot be locked twice by one thread.
    willChangeValueForKey(kRootMediaGroupKey);
    OVMediaGroupPtr previous;
    {
        std::lock_guard guard(_stateLock);
        previous = std::exchange(_rootMediaGroup, std::move(root));
    }
    didChangeValueForKey(kRootMediaGroupKey);
    ov::platform::MainRunLoop::standard().wakeUp();
    // previous goes here, outside the lock: a large tree may take a while to free.
}

// The host keeps no separate new tree while one is made: the root is replaced whole when
// it is published, so there is nothing to prepare or keep here.
void OVMediaManager::checkAndCreateRootMediaGroup(bool) {}

void OVMediaManager::setLoaded() { _loaded.store(true); }

void OVMediaManager::beginBatch() { _openBatches.fetch_add(1); }

void OVMediaManager::commitBatch() {
    // An unmatched commit leaves the depth at 0 rather than below it.
    int depth = _openBatches.load();
    // A failed exchange reloads depth, so the test against 0 is made on the current value. With
    // one batch open and two threads committing, one takes 1 to 0; the other fails, reads 0 and
    // stops.
    while (depth > 0 && !_openBatches.compare_exchange_weak(depth, depth - 1)) {
    }
}

ov::platform::Timestamp OVMediaManager::modificationDate() const {
    std::lock_guard guard(_stateLock);
    return _modificationDate;
}

void OVMediaManager::setModificationDate(ov::platform::Timestamp date) {
    std::lock_guard guard(_stateLock);
    _modificationDate = date;
}

// The caller shares ownership of the string, so its copy stays valid and unchanged when
// setPluginIdentifier puts another in place.
std::shared_ptr<const std::string> OVMediaManager::pluginIdentifier() const {
    std::lock_guard guard(_stateLock);
    return _pluginIdentifier;
}

void OVMediaManager::setPluginIdentifier(std::string identifier) {
    auto shared = std::make_shared<const std::string>(std::move(identifier));
    std::lock_guard guard(_stateLock);
    _pluginIdentifier = std::move(shared);
}

std::shared_ptr<ov::platform::Bundle> OVMediaManager::pluginBundle() const {
    std::lock_guard guard(_stateLock);
    return _pluginBundle;
}

void OVMediaManager::setPluginBundle(std::shared_ptr<ov::platform::Bundle> bundle) {
    std::lock_guard guard(_stateLock);
    _pluginBundle = std::move(bundle);
    // Another bundle, another string table.
    _stringTable = {};
    // Without this, localizedString would take the emptied table as already read and never look in
    // the new bundle.
    _stringTableRead = false;
}

std::optional<std::string> OVMediaManager::localizedString(std::string_view key) const {
    // Held through the file read too, so that the table is read once and setPluginBundle cannot
    // change the bundle midway.
    std::lock_guard guard(_stateLock);
    if (!_stringTableRead) {
        // Set before the attempt, so a missing or unreadable table is not looked for again at each
        // key; only setPluginBundle allows another try.
        _stringTableRead = true;
        if (_pluginBundle) {
            if (auto path = ov::platform::pathForLocalizedResource(*_pluginBundle, "Localizable", "plist",
                                                                   ov::platform::preferredLanguages())) {
                ov::plist::ReadResult result = ov::plist::readFile(*path);
                if (result) _stringTable = result.root().retain();
            }
        }
    }
    // Copied while the lock is held, because the table may be replaced as soon as it is released.
    if (auto text = _stringTable.value().get(key).asString()) return std::string(*text);
    return std::nullopt;
}

std::vector<OVMediaGroupPtr> OVMediaManager::mediaGroups() const {
    std::vector<OVMediaGroupPtr> groups;
    // This own reference keeps the tree alive during the walk, even if another thread publishes a
    // new root meanwhile.
    OVMediaGroupPtr root = rootMediaGroup();
    if (!root) return groups;
    OVMediaGroupWalk::forEachGroupOnce({root}, [&](const OVMediaGroupPtr& group) { groups.push_back(group); });
    return groups;
}

std::vector<OVMediaObjectPtr> OVMediaManager::mediaObjects() const {
    std::vector<OVMediaObjectPtr> objects;
    std::unordered_set<const OVMediaObject*> seen;
    for (const OVMediaGroupPtr& group : mediaGroups()) {
        for (const OVMediaObjectPtr& object : group->mediaObjects()) {
            // Objects are told apart by address, not by content. Groups holding [x, y] and [y,
            // null, z] give x, y, z.
            if (object && seen.insert(object.get()).second) objects.push_back(object);
        }
    }
    return objects;
}

// The load operations belong to the plug-in that installed the machinery.
#define OV_FORWARD(CALL, FALLBACK)                                  \
    if (const OVLoadMachinery* m = loadMachinery()) return m->CALL; \
    return FALLBACK

bool OVMediaManager::loadData() { OV_FORWARD(loadData(*this), false); }
bool OVMediaManager::reloadData() { OV_FORWARD(reloadData(*this), false); }
bool OVMediaManager::_loadData() { OV_FORWARD(_loadData(*this), false); }
// The void() fallback lets the same macro serve operations without a result, as a void function
// may return a void expression.
void OVMediaManager::_loadDataIfNeeded() { OV_FORWARD(_loadDataIfNeeded(*this), void()); }
void OVMediaManager::cancelLoadData() { OV_FORWARD(cancelLoadData(*this), void()); }
void OVMediaManager::unloadData() { OV_FORWARD(unloadData(*this), void()); }
void OVMediaManager::_loadDataThreaded() { OV_FORWARD(_loadDataThreaded(*this), void()); }
void OVMediaManager::_unloadDataThreaded() { OV_FORWARD(_unloadDataThreaded(*this), void()); }
void OVMediaManager::_performLoadData() { OV_FORWARD(_performLoadData(*this), void()); }
OVMediaGroupPtr OVMediaManager::performLoadData() { OV_FORWARD(performLoadData(*this), nullptr); }
void OVMediaManager::lockLoadData() { OV_FORWARD(lockLoadData(*this), void()); }
void OVMediaManager::unlockLoadData() { OV_FORWARD(unlockLoadData(*this), void()); }
// With no machinery, loading counts as not disabled, though loadData then still returns false.
bool OVMediaManager::isLoadingDisabled() const { OV_FORWARD(isLoadingDisabled(*this), false); }
OVImagePtr OVMediaManager::iconNamed(std::string_view name) const { OV_FORWARD(iconNamed(*this, name), nullptr); }
void OVMediaManager::_privateInit() { OV_FORWARD(_privateInit(*this), void()); }
void OVMediaManager::_privateDealloc() { OV_FORWARD(_privateDealloc(*this), void()); }
#undef OV_FORWARD

bool OVMediaManager::canLoadData() { return true; }
