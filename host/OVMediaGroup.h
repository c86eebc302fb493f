//===- OVMediaGroup.h - a group of media objects: playlist, folder, root ---*- C++ -*-===//
//
// Owns: its child groups and its share of its media objects, attributes and icon.
// Threads: built by one thread, then read-only once published; only the search keys
// slot is written later, under its own short lock.
//===----------------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/OVConstants.h"
#include "host/OVHostExport.h"
#include "host/OVMediaObject.h"

class OVMediaGroup;
class OVGroupSearchKeys;
using OVMediaGroupPtr = std::shared_ptr<OVMediaGroup>;

class OV_HOST_EXPORT OVMediaGroup {
public:
    /// A group of a kind; typeIdentifier must be one of the host's kind constants.
    explicit OVMediaGroup(OVGroupType typeIdentifier) noexcept : _typeIdentifier(typeIdentifier) {}
    /// Ends the groups below that only it holds one after another, not nested: a chain of
    /// groups at any depth ends in bounded stack space.
    ~OVMediaGroup();

    /// The very constant given at creation.
    [[nodiscard]] OVGroupType typeIdentifier() const noexcept { return _typeIdentifier; }

    [[nodiscard]] const std::optional<std::string>& name() const noexcept { return _name; }
    void setName(std::optional<std::string> name) { _name = std::move(name); }
    [[nodiscard]] const std::optional<std::string>& ID() const noexcept { return _id; }
    void setID(std::optional<std::string> ID) { _id = std::move(ID); }
    [[nodiscard]] const std::optional<std::string>& parentID() const noexcept { return _parentID; }
    void setParentID(std::optional<std::string> ID) { _parentID = std::move(ID); }
    [[nodiscard]] const OVImagePtr& icon() const noexcept { return _icon; }
    void setIcon(OVImagePtr icon) { _icon = std::move(icon); }
    /// For a playlist, its whole library dictionary; none for a group made otherwise.
    [[nodiscard]] const ov::plist::Handle& attributes() const noexcept { return _attributes; }
    void setAttributes(ov::plist::Handle attributes) { _attributes = std::move(attributes); }
    /// The attributes' value under key; none when absent.
    [[nodiscard]] ov::plist::Value attributeForKey(std::string_view key) const noexcept;

    [[nodiscard]] const std::vector<OVMediaObjectPtr>& mediaObjects() const noexcept { return _mediaObjects; }
    void setMediaObjects(std::vector<OVMediaObjectPtr> objects) { _mediaObjects = std::move(objects); }
    [[nodiscard]] const std::vector<OVMediaGroupPtr>& childGroups() const noexcept { return _childGroups; }
    void setChildGroups(std::vector<OVMediaGroupPtr> groups) { _childGroups = std::move(groups); }
    void addChildGroup(OVMediaGroupPtr group) { _childGroups.push_back(std::move(group)); }

    [[nodiscard]] const std::optional<ov::platform::Timestamp>& modificationDate() const noexcept {
        return _modificationDate;
    }
    void setModificationDate(std::optional<ov::platform::Timestamp> date) { _modificationDate = date; }
    [[nodiscard]] const std::shared_ptr<const std::string>& sourcePluginIdentifier() const noexcept {
        return _sourcePluginIdentifier;
    }
    void setSourcePluginIdentifier(std::shared_ptr<const std::string> identifier) {
        _sourcePluginIdentifier = std::move(identifier);
    }

    /// Sort value "MelvanoPlaylistDisplayOrder": a rank by kind (root 0, music 1, movies 2,
    /// TV shows 3, podcasts 4, audiobooks 5, Melvano U 6, purchased 7, Festrel 8, videos 9,
    /// Quillo 10, saved Quillo 11, every other kind 12).
    [[nodiscard]] int MelvanoPlaylistDisplayOrder() const noexcept;
    /// Sort value "MelvanoFoldersBeforePlaylistsDisplayOrder": folders 0, others 1.
    [[nodiscard]] int MelvanoFoldersBeforePlaylistsDisplayOrder() const noexcept;
    /// Names compared with Unicode case folding; a group without a name compares as "".
    /// Negative, 0 or positive.
    [[nodiscard]] int caseInsensitiveCompare(const OVMediaGroup& other) const;

    /// Stable ascending sorts by the two sort values.
    static void sortByMelvanoPlaylistDisplayOrder(std::vector<OVMediaGroupPtr>& groups);
    static void sortByMelvanoFoldersBeforePlaylistsDisplayOrder(std::vector<OVMediaGroupPtr>& groups);
    static void sortByCaseInsensitiveName(std::vector<OVMediaGroupPtr>& groups);

    /// What the host's search made of this group's objects on its first search
    /// (OVMediaGroupSearch); it goes with the group. Copied under a short lock.
    [[nodiscard]] std::shared_ptr<const OVGroupSearchKeys> searchKeys() const;
    void setSearchKeys(std::shared_ptr<const OVGroupSearchKeys> keys) const;

private:
    OVGroupType _typeIdentifier;
    std::optional<std::string> _name;
    std::optional<std::string> _id;
    std::optional<std::string> _parentID;
    OVImagePtr _icon;
    ov::plist::Handle _attributes;
    std::vector<OVMediaObjectPtr> _mediaObjects;
    std::vector<OVMediaGroupPtr> _childGroups;
    std::optional<ov::platform::Timestamp> _modificationDate;
    std::shared_ptr<const std::string> _sourcePluginIdentifier;
    mutable std::mutex _searchKeysLock;  // guards _searchKeys
    mutable std::shared_ptr<const OVGroupSearchKeys> _searchKeys;
};
