//===- OVMelvanoPluginTracks.cpp - track dictionaries to media objects ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

#include "library/LibraryValues.h"
#include "platform/URL.h"

using ov::library::isMarkerSet;
using ov::library::numberFor;
using ov::library::textFor;

namespace {

/// Sizes are 32-bit reals in the player's own records. The narrowing goes through
/// memory: GCC 12's SLP vectoriser drops a float round trip of a pair of doubles.
ov::platform::OVSize float32Size(double width, double height) noexcept {
    volatile float w = static_cast<float>(width);
    volatile float h = static_cast<float>(height);
    return ov::platform::OVSize{w, h};
}

}  // namespace

OVMediaObjectPtr OVMelvanoPlugin::playlistTrackFromDictionary(const ov::plist::Handle& track) const {
    TrackContext context;
    return playlistTrackFromDictionary(track, context);
}

OVMediaObjectPtr OVMelvanoPlugin::playlistTrackFromDictionary(const ov::plist::Handle& track, TrackContext& context) const {
    const ov::plist::Value dict = track.value();
    const auto location = textFor(dict, ov::library::kLocationKey);
    if (!location) return nullptr;
    auto url = ov::platform::OVURL::parse(*location);
    if (!url || !url->isFileURL()) return nullptr;
    // Audible books and the player's own video format are never offered.
    const std::string_view text = url->absoluteString();
    if (text.ends_with(".aa") || text.ends_with(".nvf")) return nullptr;

    auto object = std::make_shared<OVMediaObject>(OVMediaTypeAudio, ov::library::ownedTextFor(dict, OVMelvanoNameKey));
    object->setMediaSourceType(256);
    if (!context.pluginIdentifier) context.pluginIdentifier = pluginIdentifier();
    object->setSourcePluginIdentifier(context.pluginIdentifier);

    if (isMarkerSet(dict, ov::library::kMovieKey) || isMarkerSet(dict, ov::library::kHasVideoKey)) {
        object->setMediaType(OVMediaTypeVideo);
        const auto width = numberFor(dict, OVMelvanoVideoWidthKey);
        const auto height = numberFor(dict, OVMelvanoVideoHeightKey);
        if (width && height) object->setAttribute(float32Size(*width, *height), OVMediaObjectResolutionKey);
    }

    ov::library::IntegerTextBuffer buf;
    if (const auto id = ov::library::integerText(dict.get(OVMelvanoTrackIDKey), buf)) object->setID(std::string(*id));
    object->setURL(std::move(url));
    if (const auto date = dict.get(OVMelvanoDateModifiedKey).asDate())
        object->setModificationDate(ov::platform::Timestamp::fromSecondsSince1970(date->secondsSince1970));
    object->setSourceProperties(track);
    object->setAttribute(numberFor(dict, ov::library::kTotalTimeKey).value_or(0.0) / 1000.0, OVMediaObjectDurationKey);

    // Asked only now: the host decides from the URL and the source properties.
    const bool isProtected = object->isProtected();
    const bool newIcons = majorAppVersion() > 9;
    if (!context.iconKnown[isProtected][newIcons]) {
        context.icons[isProtected][newIcons] = mediaObjectIcon(isProtected);
        context.iconKnown[isProtected][newIcons] = true;
    }
    object->setIcon(context.icons[isProtected][newIcons]);
    return object;
}
