//===- OVMediaObject.h - one media item of a library ---*- C++ -*-===//
//
// An object made from a track holds its name, ID and location as views into the track's
// document where the document holds them, kept alive by its source properties; the URL is
// kept as its text and parsed when asked for.
//
// Owns: its fields; it shares its source properties (a handle that keeps the whole library
// document alive), and its icon and plug-in identifier with the plug-in's other objects.
// Threads: built by one thread, then read-only once published; no locks.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "host/OVHostExport.h"
#include "host/OVText.h"
#include "platform/image/Image.h"
#include "platform/plist/PlistValue.h"
#include "platform/system/Timestamp.h"
#include "platform/system/URL.h"

using OVImagePtr = std::shared_ptr<ov::platform::Image>;

/// What attributeForKey answers: an attribute set on the object (a number, a size, a
/// text), or a value of its source properties, or nothing.
using OVAttributeValue = std::variant<std::monostate, double, ov::platform::Size, std::string, ov::plist::Value>;

/// What the objects of one plug-in hold alike: their icon and the identifier of the
/// plug-in that made them. Held once for them all, not once by each.
struct OV_HOST_EXPORT OVMediaObjectCommon {
    OVImagePtr icon;
    std::shared_ptr<const std::string> sourcePluginIdentifier;
};

class OV_HOST_EXPORT OVMediaObject {
public:
    /// An object of a media type (OVMediaTypeAudio, OVMediaTypeVideo) with an optional name.
    OVMediaObject(unsigned mediaType, OVText name);
    OVMediaObject(const OVMediaObject& other);
    OVMediaObject& operator=(const OVMediaObject& other);
    OVMediaObject(OVMediaObject&&) noexcept = default;
    OVMediaObject& operator=(OVMediaObject&&) noexcept = default;
    ~OVMediaObject();

    [[nodiscard]] unsigned mediaType() const noexcept { return _mediaType; }
    void setMediaType(unsigned type) noexcept { _mediaType = type; }
    [[nodiscard]] unsigned mediaSourceType() const noexcept { return _mediaSourceType; }
    void setMediaSourceType(unsigned type) noexcept { _mediaSourceType = type; }
    [[nodiscard]] const std::shared_ptr<const std::string>& sourcePluginIdentifier() const noexcept;
    void setSourcePluginIdentifier(std::shared_ptr<const std::string> identifier);

    // A text given as OVText::borrowed must lie in the document of the source properties.
    [[nodiscard]] std::optional<std::string_view> name() const noexcept { return _name.get(); }
    void setName(OVText name) { _name = std::move(name); }
    [[nodiscard]] std::optional<std::string_view> ID() const noexcept { return _id.get(); }
    void setID(OVText ID) { _id = std::move(ID); }
    /// The URL, parsed from its text on each call.
    [[nodiscard]] std::optional<ov::platform::URL> URL() const;
    /// The URL's text (its absoluteString), without parsing or copying it.
    [[nodiscard]] std::optional<std::string_view> URLText() const noexcept { return _urlText.get(); }
    void setURL(const std::optional<ov::platform::URL>& url);
    /// Sets the URL from a text that URL::parse accepts (the caller has checked it).
    void setURLText(OVText text) { _urlText = std::move(text); }
    [[nodiscard]] std::optional<ov::platform::Timestamp> modificationDate() const noexcept;
    void setModificationDate(std::optional<ov::platform::Timestamp> date) noexcept;
    [[nodiscard]] const ov::plist::Handle& sourceProperties() const noexcept { return _sourceProperties; }
    void setSourceProperties(ov::plist::Handle properties) { _sourceProperties = std::move(properties); }
    [[nodiscard]] const OVImagePtr& icon() const noexcept;
    void setIcon(OVImagePtr icon);
    /// The icon and the plug-in identifier at once, shared with other objects: each of
    /// the two setters above makes the object a copy of its own.
    [[nodiscard]] const std::shared_ptr<const OVMediaObjectCommon>& common() const noexcept { return _common; }
    void setCommon(std::shared_ptr<const OVMediaObjectCommon> common) { _common = std::move(common); }

    /// Sets the attribute under key; a monostate value removes it.
    void setAttribute(OVAttributeValue value, std::string_view key);
    /// The attribute set under key, else the source properties' value under key.
    [[nodiscard]] OVAttributeValue attributeForKey(std::string_view key) const;
    /// The number set under OVMediaObjectDurationKey, read without a search.
    [[nodiscard]] std::optional<double> duration() const noexcept {
        return (_present & kHasDuration) ? std::optional<double>(_duration) : std::nullopt;
    }
    /// The size set under OVMediaObjectResolutionKey (attributeForKey gives no other size).
    [[nodiscard]] std::optional<ov::platform::Size> resolution() const noexcept {
        return (_present & kHasResolution) ? std::optional<ov::platform::Size>(_rare->resolution) : std::nullopt;
    }
    /// The text under key (attribute or source property), or none for another type.
    [[nodiscard]] std::optional<std::string_view> textForKey(std::string_view key) const;

    /// True when the source properties hold the marker "Protected" (boolean true, or a
    /// number other than 0).
    [[nodiscard]] bool isProtected() const noexcept;
    /// The path of the file that the object's file URL names, as found on this machine
    /// (OVFileResolution); none for another URL.
    [[nodiscard]] std::optional<std::string> aliasResolvedPath() const;

private:
    enum : std::uint8_t { kHasDate = 1, kHasDuration = 2, kHasResolution = 4 };
    using Attributes = std::vector<std::pair<std::string, OVAttributeValue>>;
    // What few objects have: a video's resolution, attributes set by hand.
    struct Rare {
        Attributes attributes;
        ov::platform::Size resolution;
    };
    Rare& rare();
    [[nodiscard]] const Attributes& attributes() const noexcept;

    // Ordered so that no field leaves padding: a library has one object per track.
    ov::plist::Handle _sourceProperties;
    std::shared_ptr<const OVMediaObjectCommon> _common;  // none: no icon, no identifier
    // Every track has a duration: a field of its own. The rest is allocated only for the
    // objects that have it, so that the usual one is small (a library has 100,000).
    std::unique_ptr<Rare> _rare;
    OVText _name;
    OVText _id;
    OVText _urlText;
    double _duration = 0.0;
    std::int64_t _dateSeconds = 0;  // the modification date's two fields, apart so that _present fills its padding
    std::int32_t _dateNanoseconds = 0;
    std::uint8_t _present = 0;  // kHas... bits
    unsigned _mediaType;
    unsigned _mediaSourceType = 0;
};

using OVMediaObjectPtr = std::shared_ptr<OVMediaObject>;
