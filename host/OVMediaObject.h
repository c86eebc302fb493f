//===- OVMediaObject.h - one media item of a library ---*- C++ -*-===//
//
// Owns: its fields; it shares its source properties (a handle that keeps the whole library
// document alive) and its icon. Threads: built by one thread, then read-only once
// published; no locks.
//===----------------------------------------------------------------------------===//
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Image.h"
#include "platform/Timestamp.h"
#include "platform/URL.h"
#include "platform/plist/PlistValue.h"

using OVImagePtr = std::shared_ptr<ov::platform::OVImage>;

/// What attributeForKey answers: an attribute set on the object (a number, a size, a
/// text), or a value of its source properties, or nothing.
using OVAttributeValue = std::variant<std::monostate, double, ov::platform::OVSize, std::string, ov::plist::Value>;

class OVMediaObject {
public:
    /// An object of a media type (OVMediaTypeAudio, OVMediaTypeVideo) with an optional name.
    OVMediaObject(unsigned mediaType, std::optional<std::string> name);

    [[nodiscard]] unsigned mediaType() const noexcept { return _mediaType; }
    void setMediaType(unsigned type) noexcept { _mediaType = type; }
    [[nodiscard]] unsigned mediaSourceType() const noexcept { return _mediaSourceType; }
    void setMediaSourceType(unsigned type) noexcept { _mediaSourceType = type; }
    [[nodiscard]] const std::shared_ptr<const std::string>& sourcePluginIdentifier() const noexcept {
        return _sourcePluginIdentifier;
    }
    void setSourcePluginIdentifier(std::shared_ptr<const std::string> identifier) {
        _sourcePluginIdentifier = std::move(identifier);
    }

    [[nodiscard]] const std::optional<std::string>& name() const noexcept { return _name; }
    void setName(std::optional<std::string> name) { _name = std::move(name); }
    [[nodiscard]] const std::optional<std::string>& ID() const noexcept { return _ID; }
    void setID(std::optional<std::string> ID) { _ID = std::move(ID); }
    [[nodiscard]] const std::optional<ov::platform::OVURL>& URL() const noexcept { return _URL; }
    void setURL(std::optional<ov::platform::OVURL> url) { _URL = std::move(url); }
    [[nodiscard]] const std::optional<ov::platform::Timestamp>& modificationDate() const noexcept {
        return _modificationDate;
    }
    void setModificationDate(std::optional<ov::platform::Timestamp> date) { _modificationDate = date; }
    [[nodiscard]] const ov::plist::Handle& sourceProperties() const noexcept { return _sourceProperties; }
    void setSourceProperties(ov::plist::Handle properties) { _sourceProperties = std::move(properties); }
    [[nodiscard]] const OVImagePtr& icon() const noexcept { return _icon; }
    void setIcon(OVImagePtr icon) { _icon = std::move(icon); }

    /// Sets the attribute under key; a monostate value removes it.
    void setAttribute(OVAttributeValue value, std::string_view key);
    /// The attribute set under key, else the source properties' value under key.
    [[nodiscard]] OVAttributeValue attributeForKey(std::string_view key) const;
    /// The number set under OVMediaObjectDurationKey, read without a search.
    [[nodiscard]] std::optional<double> duration() const noexcept { return _duration; }
    /// The size set under OVMediaObjectResolutionKey (attributeForKey gives no other size).
    [[nodiscard]] std::optional<ov::platform::OVSize> resolution() const noexcept { return _resolution; }
    /// The text under key (attribute or source property), or none for another type.
    [[nodiscard]] std::optional<std::string_view> textForKey(std::string_view key) const;

    /// True when the source properties hold the marker "Protected" (boolean true, or a
    /// number other than 0).
    [[nodiscard]] bool isProtected() const noexcept;
    /// The path of the file that the object's file URL names, as found on this machine
    /// (OVFileResolution); none for another URL.
    [[nodiscard]] std::optional<std::string> aliasResolvedPath() const;

private:
    unsigned _mediaType;
    unsigned _mediaSourceType = 0;
    std::optional<std::string> _name;
    std::optional<std::string> _ID;
    std::optional<ov::platform::OVURL> _URL;
    std::optional<ov::platform::Timestamp> _modificationDate;
    ov::plist::Handle _sourceProperties;
    OVImagePtr _icon;
    std::shared_ptr<const std::string> _sourcePluginIdentifier;
    // Every track has a duration and videos a resolution: kept in fields of their own,
    // so that the attribute list stays empty (and unallocated) for the usual object.
    std::optional<double> _duration;
    std::optional<ov::platform::OVSize> _resolution;
    std::vector<std::pair<std::string, OVAttributeValue>> _attributes;
};

using OVMediaObjectPtr = std::shared_ptr<OVMediaObject>;
