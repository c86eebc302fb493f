//===- Preferences.h - the current user's preferences store ---*- C++ -*-===//
//
// A preferences domain NAME is the XML property list NAME.plist in the preferences
// folder: $OV_PREFERENCES_DIR when set, else $XDG_CONFIG_HOME/ovpreferences, else
// ~/.config/ovpreferences. A domain is read on first use and kept until synchronize().
// The hosting application's own domain is set once by the application (ovbrowse uses
// "org.ovbrowse").
//
// Owns: the cached domains (each a property-list document). Threads: any; a short lock
// guards the cache, values handed out keep their document alive.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistBuilder.h"
#include "platform/plist/PlistValue.h"
#include "platform/system/Export.h"

namespace ov::platform {

class OV_PLATFORM_EXPORT PreferencesStore {
public:
    /// The process's store, on the folder worked out from the environment at first use.
    [[nodiscard]] static PreferencesStore& standard();

    explicit PreferencesStore(std::string folder);

    [[nodiscard]] std::string folder() const;
    /// Points the store at another folder and forgets every cached domain (tests, hosts
    /// that give a plug-in a private folder).
    void setFolder(std::string folder);
    [[nodiscard]] std::string pathForDomain(std::string_view domain) const;

    /// The value under key in the named domain; none when the domain, its file or the
    /// key is missing, or the file is not a dictionary.
    [[nodiscard]] plist::Handle valueForKey(std::string_view key, std::string_view domain);

    void setApplicationDomain(std::string domain);
    [[nodiscard]] std::string applicationDomain() const;
    /// The value under key as the hosting application sees its preferences.
    [[nodiscard]] plist::Handle applicationValueForKey(std::string_view key);

    /// Drops the cache so that the next read sees the files as they are now.
    void synchronize();

    /// Replaces (or with none, removes) key in the domain's file, written atomically; a file
    /// that is a symbolic link stays one, the file it names replaced (see OutputFile).
    [[nodiscard]] bool setValueForKey(std::string_view key, std::optional<plist::MutableValue> value,
                                      std::string_view domain);

    /// The folder from the environment, as described above.
    [[nodiscard]] static std::string defaultFolder();

private:
    plist::Handle domainRoot(std::string_view domain);

    mutable std::mutex _lock;
    // One writer at a time, so that two setValueForKey calls never lose each other's key.
    std::mutex _writeLock;
    std::string _folder;
    // Counts setFolder/synchronize calls: a domain read outside the lock is cached only
    // when nothing dropped the cache meanwhile.
    std::uint64_t _generation = 0;
    std::string _applicationDomain;
    std::map<std::string, plist::Handle, std::less<>> _cache;
};

}  // namespace ov::platform
