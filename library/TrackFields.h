//===- TrackFields.h - the values of one track dictionary that the model reads, in one pass ---*- C++ -*-===//
//
// A track dictionary holds some thirty keys and the model reads about ten of them: one
// pass over its entries finds them all, where a lookup per key would scan it ten times.
// Each field is the value as get() would answer it (the first entry under its key), so
// the typed readers of LibraryValues.h apply to it unchanged.
//
// Owns: nothing (views into the track's document). Threads: any; pure functions.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string_view>

#include "host/OVConstants.h"
#include "library/LibraryValues.h"
#include "platform/plist/PlistValue.h"

namespace ov::library {

struct TrackFields {
    ov::plist::Value location;
    ov::plist::Value name;
    ov::plist::Value trackID;
    ov::plist::Value movie;
    ov::plist::Value hasVideo;
    ov::plist::Value videoWidth;
    ov::plist::Value videoHeight;
    ov::plist::Value dateModified;
    ov::plist::Value totalTime;
    ov::plist::Value protectedMarker;
    ov::plist::Value podcast;
};

static_assert(OVMelvanoNameKey.size() == 4 && kMovieKey.size() == 5 && OVMelvanoPodcastKey.size() == 7 &&
              kLocationKey.size() == 8 && OVMelvanoTrackIDKey.size() == 8 && kHasVideoKey.size() == 9 &&
              kProtectedKey.size() == 9 && kTotalTimeKey.size() == 10 && OVMelvanoVideoWidthKey.size() == 11 &&
              OVMelvanoVideoHeightKey.size() == 12 && OVMelvanoDateModifiedKey.size() == 13);

/// The fields of a dictionary (all none for any other value).
[[nodiscard]] inline TrackFields readTrackFields(ov::plist::Value dictionary) noexcept {
    TrackFields f;
    const std::size_t count = dictionary.is(ov::plist::Type::Dictionary) ? dictionary.size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view key = dictionary.keyAt(i);
        ov::plist::Value* field = nullptr;
        // The length picks at most two candidates; the whole key then decides.
        switch (key.size()) {  // the lengths of the keys compared below
        case 4:
            if (key == OVMelvanoNameKey) field = &f.name;
            break;
        case 5:
            if (key == kMovieKey) field = &f.movie;
            break;
        case 7:
            if (key == OVMelvanoPodcastKey) field = &f.podcast;
            break;
        case 8:
            if (key == kLocationKey) field = &f.location;
            else if (key == OVMelvanoTrackIDKey) field = &f.trackID;
            break;
        case 9:
            if (key == kHasVideoKey) field = &f.hasVideo;
            else if (key == kProtectedKey) field = &f.protectedMarker;
            break;
        case 10:
            if (key == kTotalTimeKey) field = &f.totalTime;
            break;
        case 11:
            if (key == OVMelvanoVideoWidthKey) field = &f.videoWidth;
            break;
        case 12:
            if (key == OVMelvanoVideoHeightKey) field = &f.videoHeight;
            break;
        case 13:
            if (key == OVMelvanoDateModifiedKey) field = &f.dateModified;
            break;
        default: break;
        }
        // The first entry wins, as with get(), should a built dictionary ever repeat a key.
        if (field && field->isNone()) *field = dictionary.valueAt(i);
    }
    return f;
}

}  // namespace ov::library
