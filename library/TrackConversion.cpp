//===- TrackConversion.cpp - track dictionaries to media objects ---*- C++ -*-===//
#include "library/TrackConversion.h"

#include "library/LibraryValues.h"
#include "library/TrackFields.h"
#include "platform/system/URL.h"

namespace ov::library {
namespace {

/// What the player's tracks are: a plain file, not a stream or a bookmark.
constexpr int kFileMediaSourceType = 256;
constexpr double kMillisecondsPerSecond = 1000.0;

/// Sizes are 32-bit reals in the player's own records. The narrowing goes through
/// memory: GCC 12's SLP vectoriser drops a float round trip of a pair of doubles.
ov::platform::Size float32Size(double width, double height) noexcept {
    volatile float w = static_cast<float>(width);
    volatile float h = static_cast<float>(height);
    return ov::platform::Size{w, h};
}

}  // namespace

const std::shared_ptr<const ov::plist::Document>& TrackConverter::shareOf(ov::plist::Value track) {
    if (_share.get() != track.document()) {
        auto owner = std::make_shared<std::shared_ptr<const ov::plist::Document>>(track.retain().document());
        _share = std::shared_ptr<const ov::plist::Document>(owner, owner->get());
    }
    return _share;
}

OVMediaObjectPtr TrackConverter::playlistTrackFromDictionary(const ov::plist::Handle& track) {
    return convert(track.value()).object;
}

ConvertedTrack TrackConverter::convert(ov::plist::Value track) {
    ConvertedTrack converted;
    if (_fields.document() != track.document()) {
        _fields.learn(track);
        _lastLocation = {};
    }
    const TrackFields fields = _fields.read(track);
    converted.key = trackKey(fields.trackID);
    converted.podcast = isMarkerValue(fields.podcast);
    const auto location = fields.location.asString();
    if (!location) return converted;
    const auto schemeLength = _lastLocation.empty() ? ov::platform::URL::schemeLengthOf(*location)
                                                    : ov::platform::URL::schemeLengthOf(*location, _lastLocation,
                                                                                        _lastSchemeLength);
    if (!schemeLength || !ov::platform::URL::isFileScheme(location->substr(0, *schemeLength))) return converted;
    // Audible books and the player's own video format are never offered.
    if (location->ends_with(".aa") || location->ends_with(".nvf")) return converted;

    // The name and the location stay in the track's document, which the source
    // properties keep alive for as long as the object.
    auto object = std::make_shared<OVMediaObject>(OVMediaTypeAudio, OVText::borrowed(fields.name.asString()));
    object->setMediaSourceType(kFileMediaSourceType);

    if (isMarkerValue(fields.movie) || isMarkerValue(fields.hasVideo)) {
        object->setMediaType(OVMediaTypeVideo);
        const auto width = fields.videoWidth.asNumber();
        const auto height = fields.videoHeight.asNumber();
        if (width && height) object->setAttribute(float32Size(*width, *height), OVMediaObjectResolutionKey);
    }

    IntegerTextBuffer buf;
    if (converted.key) object->setID(keyText(*converted.key, buf));
    object->setURLText(OVText::borrowed(*location));
    if (const auto date = fields.dateModified.asDate())
        object->setModificationDate(ov::platform::Timestamp::fromSecondsSince1970(date->secondsSince1970));
    object->setSourceProperties(ov::plist::Handle(shareOf(track), track));
    // Kept while the share keeps its document.
    _lastLocation = *location;
    _lastSchemeLength = *schemeLength;
    object->setAttribute(fields.totalTime.asNumber().value_or(0.0) / kMillisecondsPerSecond, OVMediaObjectDurationKey);

    // The host's own test (the "Protected" marker of the source properties), read in the same pass.
    const bool isProtected = isMarkerValue(fields.protectedMarker);
    // Every track of a kind shares one icon and the plug-in's identifier.
    std::shared_ptr<const OVMediaObjectCommon>& common = _common[isProtected];
    if (!common)
        common = std::make_shared<const OVMediaObjectCommon>(
            OVMediaObjectCommon{_context.trackIcon(isProtected), _context.pluginIdentifier});
    object->setCommon(common);
    converted.object = std::move(object);
    return converted;
}

}  // namespace ov::library
