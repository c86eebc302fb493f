//===- OVMediaObject.cpp - one media item of a library ---*- C++ -*-===//
#include "host/OVMediaObject.h"

#include <algorithm>

#include "host/OVConstants.h"
#include "host/OVFileResolution.h"

OVMediaObject::OVMediaObject(unsigned mediaType, OVText name) : _name(std::move(name)), _mediaType(mediaType) {}

// Copying clones the Rare block, since a unique_ptr cannot be shared, so the attributes of the
// copy change independently. The common block is shared instead: it is const, and the setters
// replace the pointer rather than edit what it points to.
OVMediaObject::OVMediaObject(const OVMediaObject& o)
    : _sourceProperties(o._sourceProperties),
      _common(o._common),
      _rare(o._rare ? std::make_unique<Rare>(*o._rare) : nullptr),
      _name(o._name),
      _id(o._id),
      _urlText(o._urlText),
      _duration(o._duration),
      _dateSeconds(o._dateSeconds),
      _dateNanoseconds(o._dateNanoseconds),
      _present(o._present),
      _mediaType(o._mediaType),
      _mediaSourceType(o._mediaSourceType) {}

OVMediaObject& OVMediaObject::operator=(const OVMediaObject& o) {
    // The copy is built in full before the noexcept move takes it over, so an allocation that
    // throws leaves this object as it was.
    if (this != &o) *this = OVMediaObject(o);
    return *this;
}

OVMediaObject::~OVMediaObject() = default;

OVMediaObject::Rare& OVMediaObject::rare() {
    if (!_rare) _rare = std::make_unique<Rare>();
    return *_rare;
}

namespace {

const std::vector<std::pair<std::string, OVAttributeValue>> kNoAttributes;

// What an object without common fields answers.
const OVMediaObjectCommon kNoCommon;

}  // namespace

// The answer is a reference, so the fallback has to be an object that outlives the call:
// kNoCommon, not a temporary. A reference into a real common block is good only while something
// holds that block, and a setter may drop it.
const std::shared_ptr<const std::string>& OVMediaObject::sourcePluginIdentifier() const noexcept {
    return (_common ? *_common : kNoCommon).sourcePluginIdentifier;
}

void OVMediaObject::setSourcePluginIdentifier(std::shared_ptr<const std::string> identifier) {
    // Other objects may hold the same block, so it is copied, changed and put back as a new one;
    // they keep the old icon and identifier. Each call allocates, and the object stops sharing,
    // which is why setCommon suits many objects better.
    OVMediaObjectCommon own = _common ? *_common : OVMediaObjectCommon{};
    own.sourcePluginIdentifier = std::move(identifier);
    _common = std::make_shared<const OVMediaObjectCommon>(std::move(own));
}

const OVImagePtr& OVMediaObject::icon() const noexcept { return (_common ? *_common : kNoCommon).icon; }

void OVMediaObject::setIcon(OVImagePtr icon) {
    OVMediaObjectCommon own = _common ? *_common : OVMediaObjectCommon{};
    own.icon = std::move(icon);
    _common = std::make_shared<const OVMediaObjectCommon>(std::move(own));
}

std::optional<ov::platform::URL> OVMediaObject::URL() const {
    const auto text = _urlText.get();
    if (!text) return std::nullopt;
    return ov::platform::URL::parse(*text);
}

void OVMediaObject::setURL(const std::optional<ov::platform::URL>& url) {
    _urlText = url ? OVText(url->absoluteString()) : OVText();
}

std::optional<ov::platform::Timestamp> OVMediaObject::modificationDate() const noexcept {
    if (!(_present & kHasDate)) return std::nullopt;
    return ov::platform::Timestamp{_dateSeconds, _dateNanoseconds};
}

void OVMediaObject::setModificationDate(std::optional<ov::platform::Timestamp> date) noexcept {
    // Without a date only the bit is cleared and the old seconds stay behind, so the two fields
    // mean nothing until kHasDate has been tested. The cast is there because the bit operators
    // widen to int.
    _present = static_cast<std::uint8_t>(date ? _present | kHasDate : _present & ~kHasDate);
    if (date) {
        _dateSeconds = date->seconds;
        _dateNanoseconds = date->nanoseconds;
    }
}

// Keeps each key in one place, either its field or the list. Setting 215.0 under the duration key
// after a text was kept there sets _duration and kHasDuration and erases the text's entry; setting
// a text afterwards clears the bit and appends an entry again.
void OVMediaObject::setAttribute(OVAttributeValue value, std::string_view key) {
    // A handful of attributes per object: a vector beats a map in size and speed.
    Attributes* list = _rare ? &_rare->attributes : nullptr;
    // With no Rare block there is no list to search, and the iterator is a placeholder that must
    // not be compared or read. Every later use therefore tests list first.
    auto it = list ? std::find_if(list->begin(), list->end(), [&](const auto& entry) { return entry.first == key; })
                   : Attributes::iterator{};
    const auto erase = [&] {
        if (list && it != list->end()) list->erase(it);
    };
    // A duration that is a number and a resolution that is a size go to their fields; a
    // value of another type under those keys is kept like any other attribute.
    const bool isDuration = key == OVMediaObjectDurationKey;
    const bool isResolution = key == OVMediaObjectResolutionKey;
    // The bits are cleared before the new value is looked at, because attributeForKey asks the
    // fields before the list: a bit left set would hide a text stored under the same key, or keep
    // a removed number alive.
    if (isDuration) _present &= static_cast<std::uint8_t>(~kHasDuration);
    if (isResolution) _present &= static_cast<std::uint8_t>(~kHasResolution);
    const double* duration = isDuration ? std::get_if<double>(&value) : nullptr;
    const ov::platform::Size* resolution = isResolution ? std::get_if<ov::platform::Size>(&value) : nullptr;
    if (duration) {
        _duration = *duration;
        _present |= kHasDuration;
    }
    if (resolution) {
        // This may create the Rare block while list is still null. The erase below then does
        // nothing, which fits, as a new block has no attributes.
        rare().resolution = *resolution;
        _present |= kHasResolution;
    }
    if (duration || resolution || std::holds_alternative<std::monostate>(value)) {
        erase();
        return;
    }
    if (list && it != list->end()) {
        it->second = std::move(value);
    } else {
        rare().attributes.emplace_back(std::string(key), std::move(value));
    }
}

const OVMediaObject::Attributes& OVMediaObject::attributes() const noexcept {
    return _rare ? _rare->attributes : kNoAttributes;
}

// Looks in the order field, list, source properties, so a value set on the object hides the
// library's own value under that key. Removing the attribute lets the source value show again.
OVAttributeValue OVMediaObject::attributeForKey(std::string_view key) const {
    if ((_present & kHasDuration) && key == OVMediaObjectDurationKey) return _duration;
    // Relies on setAttribute having made the Rare block before it set the bit.
    if ((_present & kHasResolution) && key == OVMediaObjectResolutionKey) return _rare->resolution;
    for (const auto& [name, value] : attributes()) {
        if (name == key) return value;
    }
    if (ov::plist::Value property = _sourceProperties.value().get(key)) return property;
    return std::monostate{};
}

// Follows the search order of attributeForKey but copies no text: the view points into the
// attribute or the source document and ends with them. The first match decides, so a number set
// under a key gives none even when the source properties hold a text there.
std::optional<std::string_view> OVMediaObject::textForKey(std::string_view key) const {
    if (((_present & kHasDuration) && key == OVMediaObjectDurationKey) ||
        ((_present & kHasResolution) && key == OVMediaObjectResolutionKey))
        return std::nullopt;
    for (const auto& [name, value] : attributes()) {
        if (name != key) continue;
        if (const auto* text = std::get_if<std::string>(&value)) return std::string_view(*text);
        if (const auto* property = std::get_if<ov::plist::Value>(&value)) return property->asString();
        return std::nullopt;
    }
    return _sourceProperties.value().get(key).asString();
}

bool OVMediaObject::isProtected() const noexcept {
    const ov::plist::Value marker = _sourceProperties.value().get("Protected");
    // A boolean marker decides alone; otherwise a number counts, 1 giving true and 0 false. A
    // missing marker or one of another type means not protected.
    if (const auto flag = marker.asBoolean()) return *flag;
    if (const auto number = marker.asNumber()) return *number != 0.0;
    return false;
}

std::optional<std::string> OVMediaObject::aliasResolvedPath() const {
    const auto url = URL();
    if (!url) return std::nullopt;
    return OVFileResolution::shared().resolvedPathForURL(*url);
}
