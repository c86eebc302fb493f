//===- OVMediaObject.cpp - one media item of a library ---*- C++ -*-===//
#include "host/OVMediaObject.h"

#include <algorithm>

OVMediaObject::OVMediaObject(unsigned mediaType, std::optional<std::string> name)
    : _mediaType(mediaType), _name(std::move(name)) {}

void OVMediaObject::setAttribute(OVAttributeValue value, std::string_view key) {
    // A handful of attributes per object: a vector beats a map in size and speed.
    auto it = std::find_if(_attributes.begin(), _attributes.end(), [&](const auto& entry) { return entry.first == key; });
    if (std::holds_alternative<std::monostate>(value)) {
        if (it != _attributes.end()) _attributes.erase(it);
        return;
    }
    if (it != _attributes.end()) {
        it->second = std::move(value);
    } else {
        _attributes.emplace_back(std::string(key), std::move(value));
    }
}

OVAttributeValue OVMediaObject::attributeForKey(std::string_view key) const {
    for (const auto& [name, value] : _attributes) {
        if (name == key) return value;
    }
    if (ov::plist::Value property = _sourceProperties.value().get(key)) return property;
    return std::monostate{};
}

std::optional<std::string_view> OVMediaObject::textForKey(std::string_view key) const {
    for (const auto& [name, value] : _attributes) {
        if (name != key) continue;
        if (const auto* text = std::get_if<std::string>(&value)) return std::string_view(*text);
        if (const auto* property = std::get_if<ov::plist::Value>(&value)) return property->asString();
        return std::nullopt;
    }
    return _sourceProperties.value().get(key).asString();
}

bool OVMediaObject::isProtected() const noexcept {
    const ov::plist::Value marker = _sourceProperties.value().get("Protected");
    if (const auto flag = marker.asBoolean()) return *flag;
    if (const auto number = marker.asNumber()) return *number != 0.0;
    return false;
}

std::optional<std::string> OVMediaObject::aliasResolvedPath() const {
    if (!_URL || !_URL->isFileURL()) return std::nullopt;
    return _URL->path();
}
