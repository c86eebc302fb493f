//===- OVInotifyPathWatcher.cpp - the path watcher on Linux's inotify ---*- C++ -*-===//
//
// One inotify descriptor and one eventfd, polled by the delivery thread with a timeout
// equal to the nearest settle deadline. inotify hands out one watch descriptor per inode,
// so a descriptor is shared by every registration that reaches that inode; the table
// counts its uses, and its mask only grows (IN_MASK_ADD) until the last use goes.
//
// When the system refuses the instance or a watch (its per-user limits are shared by every
// program), the affected entries are checked every second instead: their item's identity
// and date (device, inode, size, modification time) against what they were, with the
// same reports, and a watch tried again each time, until one can be made.
//
//===----------------------------------------------------------------------------===//
#include "host/linux/OVInotifyPathWatcher.h"

#include "host/OVLog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// No IN_MODIFY on folders: a folder watch would then report every write to every file in
// it, and those interleaved events keep the kernel from merging a file's own writes.
constexpr std::uint32_t kFileItemMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t kFolderItemMask = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | kEntryEvents | IN_ONLYDIR;
constexpr std::uint32_t kAnchorMask = IN_DELETE_SELF | IN_MOVE_SELF | kEntryEvents | IN_ONLYDIR;
constexpr std::chrono::milliseconds kDefaultSettle{100};
constexpr long kMaxSettleMs = 60000;
// Bounds the re-walk when folders keep appearing while an entry is armed.
constexpr int kMaxArmAttempts = 64;
constexpr std::chrono::seconds kCheckInterval{1};

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

struct ItemState {
    std::optional<Identity> identity;
    bool folder = false;
};

/// What checking instead of watching compares.
struct Snapshot {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtimeSec = 0;
    long mtimeNsec = 0;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, st.st_size, static_cast<std::int64_t>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

ItemState itemStateOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {Identity{st.st_dev, st.st_ino}, S_ISDIR(st.st_mode)};
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string lastComponentOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Absolute, without empty or "." components, so that parents and names can be taken
// lexically. A relative path is taken from the working folder at registration.
std::string absolutePathOf(const std::string& text) {
    std::string joined;
    if (text.front() != '/') {
        char buffer[PATH_MAX];
        if (::getcwd(buffer, sizeof buffer) != nullptr) joined = buffer;
        joined += '/';
    }
    joined += text;
    std::string result;
    std::size_t start = 0;
    while (start <= joined.size()) {
        auto end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        std::string_view component(joined.data() + start, end - start);
        if (!component.empty() && component != ".") {
            result += '/';
            result += component;
        }
        start = end + 1;
    }
    return result.empty() ? "/" : result;
}

std::chrono::milliseconds settleFromEnvironment() {
    const char* text = std::getenv("OV_PATH_WATCHER_SETTLE_MS");
    if (text == nullptr || *text == '\0') return kDefaultSettle;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > kMaxSettleMs) return kDefaultSettle;
    return std::chrono::milliseconds(value);
}

enum class Role { item, anchor };

struct Entry {
    std::string text;    // as registered: the key, and the text of every report
    std::string target;  // absolute form of text; "" when text watches nothing
    std::vector<OVPathWatcherObserver*> observers;
    int itemWd = -1;
    bool itemIsFolder = false;
    int anchorWd = -1;
    bool anchorIsParent = false;
    std::string anchorChild;  // the name below the anchor on the way to target
    std::optional<Identity> identity;
    bool checked = false;  // a watch it needs was refused: checked every second instead
    Snapshot snapshot;     // while checked: the item as last seen
};

struct WatchUse {
    Entry* entry;
    Role role;
    bool operator==(const WatchUse&) const = default;
};

struct Pending {
    std::uint64_t flags = 0;
    Clock::time_point deadline;
    std::uint64_t sequence = 0;  // orders reports whose deadlines are equal
};

}  // namespace

class OVInotifyPathWatcher::Core {
public:
    explicit Core(std::size_t maxWatches) : _settleMs(settleFromEnvironment().count()), _maxWatches(maxWatches) {
        _inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        _inotifyErrno = _inotify < 0 ? errno : 0;
        _wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~Core() {
        if (_inotify >= 0) ::close(_inotify);
        if (_wake >= 0) ::close(_wake);
    }

    void run();
    void stop();

    void watchPath(const std::string& text, OVPathWatcherObserver* observer);
    void removePath(const std::string& text, OVPathWatcherObserver* observer);
    void refreshPath(const std::string& text, OVPathWatcherObserver* observer);
    void removeAllPaths(OVPathWatcherObserver* observer);
    void refreshAllPaths(OVPathWatcherObserver* observer);

    std::atomic<long> _settleMs;
    std::thread _thread;

private:
    using PendingKey = std::pair<std::string, OVPathWatcherObserver*>;

    void wakeUp();
    void readEvents();
    void handleEvent(const inotify_event& event);
    void handleOverflow();
    void report(Entry& entry, std::uint64_t flags);
    void arm(Entry& entry);
    void disarm(Entry& entry);
    void rearmAndReportChange(Entry& entry);
    int addUse(const std::string& path, std::uint32_t mask, Entry& entry, Role role);
    void dropUse(int wd, Entry& entry, Role role);
    void eraseObserver(Entry& entry, OVPathWatcherObserver* observer);
    void dropPending(const std::string& text, OVPathWatcherObserver* observer);
    void noteRefusal(Entry& entry, int err);
    void checkEntries();
    bool anyChecked() const;
    std::optional<Clock::time_point> nearestDeadline() const;
    bool takeDueReport(Clock::time_point now, PendingKey& key, std::uint64_t& flags);

    std::mutex _lock;
    std::condition_variable _deliveryEnded;
    int _inotify = -1;
    int _inotifyErrno = 0;
    int _wake = -1;
    const std::size_t _maxWatches;
    bool _refusalLogged = false;
    Clock::time_point _nextCheck;
    bool _stopping = false;
    std::thread::id _deliveryThread;
    OVPathWatcherObserver* _delivering = nullptr;
    std::map<std::string, std::unique_ptr<Entry>> _entries;
    std::unordered_map<int, std::vector<WatchUse>> _watches;
    std::map<PendingKey, Pending> _pending;
    std::uint64_t _sequence = 0;
};

// ---------------------------------------------------------------------------------------
// Watch table

int OVInotifyPathWatcher::Core::addUse(const std::string& path, std::uint32_t mask, Entry& entry, Role role) {
    if (_inotify < 0) {
        noteRefusal(entry, _inotifyErrno);
        errno = _inotifyErrno;
        return -1;
    }
    int wd = ::inotify_add_watch(_inotify, path.c_str(), mask | IN_MASK_ADD);
    if (wd >= 0 && _watches.size() >= _maxWatches && !_watches.contains(wd)) {
        // Over this watcher's own limit: refused as the system refuses one over its own.
        ::inotify_rm_watch(_inotify, wd);
        wd = -1;
        errno = ENOSPC;
    }
    if (wd < 0) {
        noteRefusal(entry, errno);
        return -1;
    }
    _watches[wd].push_back({&entry, role});
    return wd;
}

void OVInotifyPathWatcher::Core::dropUse(int wd, Entry& entry, Role role) {
    auto found = _watches.find(wd);
    if (found == _watches.end()) return;
    auto& uses = found->second;
    auto use = std::find(uses.begin(), uses.end(), WatchUse{&entry, role});
    if (use != uses.end()) uses.erase(use);
    if (uses.empty()) {
        // Fails harmlessly when the kernel has dropped the watch already.
        ::inotify_rm_watch(_inotify, wd);
        _watches.erase(found);
    }
}

// New watches are taken before the old ones are given back, so that a watch that stays
// on the same inode is never removed and re-made (losing events in between).
void OVInotifyPathWatcher::Core::arm(Entry& entry) {
    int oldItem = entry.itemWd;
    int oldAnchor = entry.anchorWd;
    entry.itemWd = -1;
    entry.anchorWd = -1;
    entry.anchorIsParent = false;
    entry.anchorChild.clear();
    entry.checked = false;

    const std::string& target = entry.target;
    if (target != "/") {
        const std::string parent = parentOf(target);
        for (int attempt = 0; attempt < kMaxArmAttempts; ++attempt) {
            std::string folder = parent;
            std::string child = lastComponentOf(target);
            int wd = -1;
            for (;;) {
                wd = addUse(folder, kAnchorMask, entry, Role::anchor);
                if (wd >= 0 || folder == "/" || (errno != ENOENT && errno != ENOTDIR)) break;
                child = lastComponentOf(folder);
                folder = parentOf(folder);
            }
            if (wd < 0) break;
            // The folder below may have been made between our two attempts: its creation
            // came before this watch existed, so look again rather than wait for it.
            if (folder != parent && exists(folder + "/" + child)) {
                dropUse(wd, entry, Role::anchor);
                continue;
            }
            entry.anchorWd = wd;
            entry.anchorIsParent = folder == parent;
            entry.anchorChild = std::move(child);
            break;
        }
    }

    // After the anchor, so that an item made in between is reported by the anchor.
    ItemState item = itemStateOf(target);
    entry.identity = item.identity;
    entry.itemIsFolder = item.folder;
    if (item.identity) entry.itemWd = addUse(target, item.folder ? kFolderItemMask : kFileItemMask, entry, Role::item);
    if (entry.checked) entry.snapshot = snapshotOf(target);

    if (oldItem >= 0) dropUse(oldItem, entry, Role::item);
    if (oldAnchor >= 0) dropUse(oldAnchor, entry, Role::anchor);
}

void OVInotifyPathWatcher::Core::disarm(Entry& entry) {
    if (entry.itemWd >= 0) dropUse(entry.itemWd, entry, Role::item);
    if (entry.anchorWd >= 0) dropUse(entry.anchorWd, entry, Role::anchor);
    entry.itemWd = -1;
    entry.anchorWd = -1;
}

// For events that say only that the way to the path changed: a report only when the item
// at the path is another one now.
void OVInotifyPathWatcher::Core::rearmAndReportChange(Entry& entry) {
    std::optional<Identity> before = entry.identity;
    arm(entry);
    const std::optional<Identity>& after = entry.identity;
    if (before == after) return;
    if (!after) report(entry, OVPathDeleted);
    else report(entry, OVPathRenamed | OVPathWritten);
}

// Only a refusal for want of room makes an entry checked: a path that cannot be
// watched for any other reason (a missing folder, no permission) is what it is.
void OVInotifyPathWatcher::Core::noteRefusal(Entry& entry, int err) {
    if (err != ENOSPC && err != ENOMEM && err != EMFILE && err != ENFILE) return;
    if (!entry.checked && !anyChecked()) {
        _nextCheck = Clock::now() + kCheckInterval;
        wakeUp();  // the delivery thread may be waiting with no deadline
    }
    entry.checked = true;
    if (_refusalLogged) return;
    _refusalLogged = true;
    const bool noInstance = _inotify < 0;
    const std::string what = noInstance
                                 ? "the system's limit of inotify instances is reached (fs.inotify.max_user_instances)"
                                 : "the system's limit of inotify watches is reached (fs.inotify.max_user_watches)";
    OVLog("cannot watch %@: " + what + "; checking every second instead", OVLogLevelFailure, this, entry.text);
}

bool OVInotifyPathWatcher::Core::anyChecked() const {
    for (const auto& [text, entry] : _entries)
        if (entry->checked) return true;
    return false;
}

// The reports a watch would have made, from what the item is now against what it was.
void OVInotifyPathWatcher::Core::checkEntries() {
    for (auto& [text, entryPtr] : _entries) {
        Entry& entry = *entryPtr;
        if (!entry.checked) continue;
        const Snapshot before = entry.snapshot;
        arm(entry);  // a watch may be had again; either way the snapshot is fresh
        const Snapshot after = entry.checked ? entry.snapshot : snapshotOf(entry.target);
        if (before == after) continue;
        std::uint64_t flags = 0;
        if (!after.exists) flags = OVPathDeleted;
        else if (!before.exists || before.device != after.device || before.inode != after.inode)
            flags = OVPathRenamed | OVPathWritten;
        else if (!entry.itemIsFolder) flags = OVPathWritten;
        report(entry, flags);
    }
}

// ---------------------------------------------------------------------------------------
// Events

void OVInotifyPathWatcher::Core::report(Entry& entry, std::uint64_t flags) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(_settleMs.load());
    for (OVPathWatcherObserver* observer : entry.observers) {
        Pending& pending = _pending[{entry.text, observer}];
        pending.flags |= flags;
        pending.deadline = deadline;
        pending.sequence = ++_sequence;
    }
}

void OVInotifyPathWatcher::Core::handleOverflow() {
    for (auto& [text, entry] : _entries) {
        arm(*entry);
        report(*entry, OVPathWritten);
    }
}

void OVInotifyPathWatcher::Core::handleEvent(const inotify_event& event) {
    if (event.mask & IN_Q_OVERFLOW) {
        handleOverflow();
        return;
    }
    auto found = _watches.find(event.wd);
    if (found == _watches.end()) return;  // a watch given back already; what it still reports is stale
    // Handling one use may re-arm entries and so change the table: work on a copy, and
    // act on a use only while the entry still holds that descriptor.
    const std::vector<WatchUse> uses = found->second;

    if (event.mask & IN_IGNORED) {
        _watches.erase(found);
        for (const WatchUse& use : uses) {
            Entry& entry = *use.entry;
            if (use.role == Role::item && entry.itemWd == event.wd) entry.itemWd = -1;
            else if (use.role == Role::anchor && entry.anchorWd == event.wd) entry.anchorWd = -1;
            else continue;
            rearmAndReportChange(entry);
        }
        return;
    }

    const std::string_view name = event.len > 0 ? std::string_view(event.name, ::strnlen(event.name, event.len)) : "";
    for (const WatchUse& use : uses) {
        Entry& entry = *use.entry;
        if (use.role == Role::item && entry.itemWd == event.wd) {
            if (!name.empty()) {
                if (entry.itemIsFolder && (event.mask & kEntryEvents)) report(entry, 0);
                continue;
            }
            std::uint64_t flags = 0;
            bool moved = false;
            if (!entry.itemIsFolder && (event.mask & (IN_MODIFY | IN_CLOSE_WRITE))) flags |= OVPathWritten;
            if (event.mask & IN_DELETE_SELF) {
                flags |= OVPathDeleted;
                moved = true;
            }
            if (event.mask & IN_MOVE_SELF) {
                flags |= OVPathRenamed;
                moved = true;
            }
            if (flags == 0 && !(event.mask & IN_ATTRIB)) continue;
            if (moved) arm(entry);
            report(entry, flags);
        } else if (use.role == Role::anchor && entry.anchorWd == event.wd) {
            if (name.empty()) {
                if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) rearmAndReportChange(entry);
                continue;
            }
            if (name != entry.anchorChild || !(event.mask & kEntryEvents)) continue;
            if (!entry.anchorIsParent) {
                rearmAndReportChange(entry);
                continue;
            }
            std::uint64_t flags = 0;
            if (event.mask & (IN_CREATE | IN_MOVED_TO)) flags |= OVPathRenamed | OVPathWritten;
            if (event.mask & IN_DELETE) flags |= OVPathDeleted;
            if (event.mask & IN_MOVED_FROM) flags |= OVPathRenamed;
            arm(entry);
            report(entry, flags);
        }
    }
}

void OVInotifyPathWatcher::Core::readEvents() {
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        ssize_t length = ::read(_inotify, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno == EINTR) continue;
            return;
        }
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            handleEvent(*event);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Delivery

std::optional<Clock::time_point> OVInotifyPathWatcher::Core::nearestDeadline() const {
    std::optional<Clock::time_point> nearest;
    for (const auto& [key, pending] : _pending)
        if (!nearest || pending.deadline < *nearest) nearest = pending.deadline;
    return nearest;
}

// The earliest due report first, so reports come in the order their paths fell quiet.
bool OVInotifyPathWatcher::Core::takeDueReport(Clock::time_point now, PendingKey& key, std::uint64_t& flags) {
    auto due = _pending.end();
    auto earlier = [](const Pending& a, const Pending& b) {
        return std::pair(a.deadline, a.sequence) < std::pair(b.deadline, b.sequence);
    };
    for (auto it = _pending.begin(); it != _pending.end(); ++it)
        if (it->second.deadline <= now && (due == _pending.end() || earlier(it->second, due->second))) due = it;
    if (due == _pending.end()) return false;
    key = due->first;
    flags = due->second.flags;
    _pending.erase(due);
    return true;
}

void OVInotifyPathWatcher::Core::run() {
    std::unique_lock lock(_lock);
    _deliveryThread = std::this_thread::get_id();
    while (!_stopping) {
        PendingKey key;
        std::uint64_t flags = 0;
        while (!_stopping && takeDueReport(Clock::now(), key, flags)) {
            _delivering = key.second;
            lock.unlock();
            try {
                key.second->watchedPathChanged(key.first, flags);
            } catch (...) {
                // An observer's failure is its own; the other observers still hear.
            }
            lock.lock();
            _delivering = nullptr;
            _deliveryEnded.notify_all();
        }
        if (_stopping) break;

        const bool checking = anyChecked();
        if (checking && Clock::now() >= _nextCheck) {
            checkEntries();
            _nextCheck = Clock::now() + kCheckInterval;
            continue;
        }
        std::optional<Clock::time_point> deadline = nearestDeadline();
        if (checking && (!deadline || _nextCheck < *deadline)) deadline = _nextCheck;
        int timeout = -1;
        if (deadline) {
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(wait, 0, INT_MAX));
        }
        pollfd fds[2] = {{_wake, POLLIN, 0}, {_inotify, POLLIN, 0}};
        lock.unlock();
        int ready = ::poll(fds, _inotify >= 0 ? 2 : 1, timeout);
        lock.lock();
        if (ready <= 0) continue;
        if (fds[0].revents & POLLIN) {
            eventfd_t value = 0;
            (void)::eventfd_read(_wake, &value);
        }
        if (_inotify >= 0 && (fds[1].revents & POLLIN)) readEvents();
    }
    _delivering = nullptr;
    _deliveryEnded.notify_all();
}

void OVInotifyPathWatcher::Core::wakeUp() {
    if (_wake >= 0) (void)::eventfd_write(_wake, 1);
}

void OVInotifyPathWatcher::Core::stop() {
    {
        std::lock_guard lock(_lock);
        _stopping = true;
        _pending.clear();
    }
    wakeUp();
}

// ---------------------------------------------------------------------------------------
// Registrations

void OVInotifyPathWatcher::Core::dropPending(const std::string& text, OVPathWatcherObserver* observer) {
    _pending.erase({text, observer});
}

void OVInotifyPathWatcher::Core::eraseObserver(Entry& entry, OVPathWatcherObserver* observer) {
    std::erase(entry.observers, observer);
    dropPending(entry.text, observer);
}

void OVInotifyPathWatcher::Core::watchPath(const std::string& text, OVPathWatcherObserver* observer) {
    std::lock_guard lock(_lock);
    auto& slot = _entries[text];
    if (!slot) {
        slot = std::make_unique<Entry>();
        slot->text = text;
        slot->target = absolutePathOf(text);
        arm(*slot);
    }
    if (std::find(slot->observers.begin(), slot->observers.end(), observer) == slot->observers.end())
        slot->observers.push_back(observer);
}

void OVInotifyPathWatcher::Core::removePath(const std::string& text, OVPathWatcherObserver* observer) {
    std::lock_guard lock(_lock);
    auto found = _entries.find(text);
    if (found == _entries.end()) return;
    Entry& entry = *found->second;
    eraseObserver(entry, observer);
    if (entry.observers.empty()) {
        disarm(entry);
        _entries.erase(found);
    }
}

void OVInotifyPathWatcher::Core::refreshPath(const std::string& text, OVPathWatcherObserver* observer) {
    std::lock_guard lock(_lock);
    auto found = _entries.find(text);
    if (found == _entries.end()) return;
    Entry& entry = *found->second;
    if (std::find(entry.observers.begin(), entry.observers.end(), observer) == entry.observers.end()) return;
    arm(entry);
    dropPending(text, observer);
}

void OVInotifyPathWatcher::Core::removeAllPaths(OVPathWatcherObserver* observer) {
    std::unique_lock lock(_lock);
    for (auto it = _entries.begin(); it != _entries.end();) {
        Entry& entry = *it->second;
        eraseObserver(entry, observer);
        if (entry.observers.empty()) {
            disarm(entry);
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
    // A report in progress to observer must end before it may go; from inside that very
    // report the caller is the delivery thread, which must not wait for itself.
    _deliveryEnded.wait(lock, [&] { return _delivering != observer || std::this_thread::get_id() == _deliveryThread; });
}

void OVInotifyPathWatcher::Core::refreshAllPaths(OVPathWatcherObserver* observer) {
    std::lock_guard lock(_lock);
    for (auto& [text, entry] : _entries) {
        if (std::find(entry->observers.begin(), entry->observers.end(), observer) == entry->observers.end()) continue;
        arm(*entry);
        dropPending(text, observer);
    }
}

// ---------------------------------------------------------------------------------------
// OVInotifyPathWatcher

OVInotifyPathWatcher::OVInotifyPathWatcher(std::size_t maxWatches) : _core(std::make_shared<Core>(maxWatches)) {
    _core->_thread = std::thread([core = _core] { core->run(); });
}

OVInotifyPathWatcher::~OVInotifyPathWatcher() {
    _core->stop();
    // Destroyed from inside a report: the delivery thread ends by itself once that report
    // returns, and its reference keeps the core alive until then.
    if (_core->_thread.get_id() == std::this_thread::get_id()) _core->_thread.detach();
    else if (_core->_thread.joinable()) _core->_thread.join();
}

void OVInotifyPathWatcher::watchPath(const OVOptionalPath& path, OVPathWatcherObserver* observer) {
    if (path && !path->empty() && observer != nullptr) _core->watchPath(*path, observer);
}

void OVInotifyPathWatcher::removePath(const OVOptionalPath& path, OVPathWatcherObserver* observer) {
    if (path && !path->empty()) _core->removePath(*path, observer);
}

void OVInotifyPathWatcher::refreshPath(const OVOptionalPath& path, OVPathWatcherObserver* observer) {
    if (path && !path->empty()) _core->refreshPath(*path, observer);
}

void OVInotifyPathWatcher::removeAllPaths(OVPathWatcherObserver* observer) { _core->removeAllPaths(observer); }

void OVInotifyPathWatcher::refreshAllPaths(OVPathWatcherObserver* observer) { _core->refreshAllPaths(observer); }

void OVInotifyPathWatcher::setSettleTime(std::chrono::milliseconds settle) {
    _core->_settleMs.store(std::clamp<long>(static_cast<long>(settle.count()), 0, kMaxSettleMs));
}

std::chrono::milliseconds OVInotifyPathWatcher::settleTime() const {
    return std::chrono::milliseconds(_core->_settleMs.load());
}
