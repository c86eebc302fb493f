//===- Preferences.cpp - the current user's preferences store ---*- C++ -*-===//
#include "platform/services/Preferences.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>

#include "platform/plist/PlistReader.h"
#include "platform/plist/PlistWriter.h"
#include "platform/system/Files.h"

namespace ov::platform {

namespace {

// A missing, unreadable or malformed file, or one that is not a dictionary, is an empty
// domain: preferences are the user's to break, never ours to crash on.
plist::Handle readDomainFile(const std::string& path) {
    plist::ReadResult result = plist::readFile(path);
    plist::Value root = result.root();
    if (!root.is(plist::Type::Dictionary)) return {};
    return plist::Handle(result.document, root);
}

bool makeFolders(const std::string& folder) {
    if (folder.empty() || isDirectory(folder)) return true;
    const std::string parent = deletingLastPathComponent(folder);
    if (!parent.empty() && parent != folder && !makeFolders(parent)) return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

PreferencesStore& PreferencesStore::standard() {
    // Never destroyed: detached workers may still read preferences while the process exits.
    static PreferencesStore* store = new PreferencesStore(defaultFolder());
    return *store;
}

PreferencesStore::PreferencesStore(std::string folder) : _folder(std::move(folder)) {}

std::string PreferencesStore::folder() const {
    std::lock_guard lock(_lock);
    return _folder;
}

void PreferencesStore::setFolder(std::string folder) {
    std::lock_guard lock(_lock);
    _folder = std::move(folder);
    _cache.clear();
    ++_generation;
}

std::string PreferencesStore::pathForDomain(std::string_view domain) const {
    return folder() + "/" + std::string(domain) + ".plist";
}

plist::Handle PreferencesStore::domainRoot(std::string_view domain) {
    std::string path;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(_lock);
        if (auto found = _cache.find(domain); found != _cache.end()) return found->second;
        path = _folder + "/" + std::string(domain) + ".plist";
        generation = _generation;
    }
    // The file is read without the lock so that readers of other domains never wait for it.
    plist::Handle root = readDomainFile(path);
    std::lock_guard lock(_lock);
    if (generation != _generation) return root;
    return _cache.try_emplace(std::string(domain), std::move(root)).first->second;
}

plist::Handle PreferencesStore::valueForKey(std::string_view key, std::string_view domain) {
    plist::Handle root = domainRoot(domain);
    if (!root) return {};
    plist::Value value = root.value().get(key);
    if (!value) return {};
    return plist::Handle(root.document(), value);
}

void PreferencesStore::setApplicationDomain(std::string domain) {
    std::lock_guard lock(_lock);
    _applicationDomain = std::move(domain);
}

std::string PreferencesStore::applicationDomain() const {
    std::lock_guard lock(_lock);
    return _applicationDomain;
}

plist::Handle PreferencesStore::applicationValueForKey(std::string_view key) {
    const std::string domain = applicationDomain();
    if (domain.empty()) return {};
    return valueForKey(key, domain);
}

void PreferencesStore::synchronize() {
    std::lock_guard lock(_lock);
    _cache.clear();
    ++_generation;
}

bool PreferencesStore::setValueForKey(std::string_view key, std::optional<plist::MutableValue> value,
                                      std::string_view domain) {
    std::lock_guard writing(_writeLock);
    const std::string path = pathForDomain(domain);
    // Start from the file as it is now, not from the cache: another process may have
    // changed it since we read it.
    const plist::Handle old = readDomainFile(path);
    const plist::Value oldRoot = old.value();
    if (!value && !oldRoot.get(key)) return true;

    plist::MutableValue root = plist::MutableValue::dictionary();
    bool replaced = false;
    for (std::size_t i = 0; i < oldRoot.size(); ++i) {
        const std::string_view k = oldRoot.keyAt(i);
        if (k == key) {
            if (value && !replaced) root.set(k, *value);
            replaced = true;
        } else {
            root.set(k, plist::MutableValue::copyOf(oldRoot.valueAt(i)));
        }
    }
    if (value && !replaced) root.set(key, *value);

    if (!makeFolders(deletingLastPathComponent(path))) return false;
    const plist::Handle written = plist::buildHandle(root);
    if (!plist::writeXmlFile(written.value(), path)) return false;

    std::lock_guard lock(_lock);
    _cache.erase(std::string(domain));
    return true;
}

std::string PreferencesStore::defaultFolder() {
    if (const char* dir = std::getenv("OV_PREFERENCES_DIR"); dir && *dir) return dir;
    // The base-directory convention ignores a relative XDG_CONFIG_HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/ovpreferences";
    std::string home = homeDirectory();
    if (!home.empty() && home.back() == '/') home.pop_back();
    return home + "/.config/ovpreferences";
}

}  // namespace ov::platform
