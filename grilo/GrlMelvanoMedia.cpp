//===- GrlMelvanoMedia.cpp - the host's groups and objects as Grilo media ---*- C++ -*-===//
#include "grilo/GrlMelvanoMedia.h"

#include <gio/gio.h>

#include <cmath>

#include "host/OVConstants.h"
#include "platform/plist/PlistValue.h"

namespace grlmelvano {
namespace {

// The library's rating is 0 to 100 in steps of 20 a star; Grilo's is 0 to 5 stars.
constexpr double kRatingPerStar = 20.0;
// Passed to Grilo as the top of the scale, so that a stored rating reads as a share of five.
constexpr double kStars = 5.0;

// A null list holds no key, so nothing is wanted then. The cast is there because g_list_find takes
// a non-const list, though it only reads it.
bool wants(const GList* keys, GrlKeyID key) {
    return g_list_find(const_cast<GList*>(keys), GRLKEYID_TO_POINTER(key)) != nullptr;
}

// Callers convert the value with asString, asNumber or asDate; an entry that does not convert
// gives an empty optional, and the Grilo key then stays unset.
ov::plist::Value source(const OVMediaObject& object, std::string_view key) {
    return object.sourceProperties().value().get(key);
}

// Without a text the key is left as it was, not cleared.
void setText(GrlMedia* media, GrlKeyID key, std::optional<std::string_view> text) {
    if (!text) return;
    const std::string copy(*text);  // the document's texts are not NUL-terminated
    grl_data_set_string(GRL_DATA(media), key, copy.c_str());
}

// The cast drops a fraction, so 3.7 would be stored as 3. A value that is not a number leaves the
// key alone.
void setNumber(GrlMedia* media, GrlKeyID key, ov::plist::Value value) {
    if (std::optional<double> number = value.asNumber()) grl_data_set_int(GRL_DATA(media), key, static_cast<gint>(*number));
}

void setDate(GrlMedia* media, GrlKeyID key, std::optional<ov::platform::Timestamp> date) {
    if (!date) return;
    // Only whole seconds are kept. GLib returns null for a time outside the years 1 to 9999, and
    // the key is then left unset.
    GDateTime* time = g_date_time_new_from_unix_utc(date->seconds);
    if (!time) return;
    grl_data_set_boxed(GRL_DATA(media), key, time);
    // Storing a boxed value takes its own reference, so ours has to be released here.
    g_date_time_unref(time);
}

std::string fileURI(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

}  // namespace

std::optional<std::string> resolvedPath(const OVMediaObject& object) { return object.aliasResolvedPath(); }

// The count covers direct children only, not those further down. extraChildren is for entries that
// browse lists under the group though the group does not hold them: 3 groups, 20 objects and 1
// extra give 24.
GrlMedia* containerForGroup(const OVMediaGroup& group, const std::string& id, const GList* keys,
                            std::size_t extraChildren) {
    GrlMedia* media = grl_media_container_new();
    // An empty ID is how resolve asks for the root, which must carry none.
    if (!id.empty()) grl_media_set_id(media, id.c_str());
    if (wants(keys, GRL_METADATA_KEY_TITLE) && group.name()) grl_media_set_title(media, group.name()->c_str());
    if (wants(keys, GRL_METADATA_KEY_CHILDCOUNT))
        grl_media_set_childcount(
            media, static_cast<gint>(group.childGroups().size() + group.mediaObjects().size() + extraChildren));
    return media;
}

// Whatever is not video becomes audio. An object with ID "42" gets the media ID "t:42", the form
// objectForMediaID takes apart again.
GrlMedia* mediaForObject(const OVMediaObject& object, const GList* keys) {
    GrlMedia* media = object.mediaType() == OVMediaTypeVideo ? grl_media_video_new() : grl_media_audio_new();
    if (const std::optional<std::string_view> id = object.ID()) {
        const std::string mediaID = std::string(kTrackPrefix) + std::string(*id);
        grl_media_set_id(media, mediaID.c_str());
    }
    fillObjectKeys(media, object, keys);
    return media;
}

// Also runs on media an application passes to resolve, so a key for which the object has no value
// keeps what the media already held.
void fillObjectKeys(GrlMedia* media, const OVMediaObject& object, const GList* keys) {
    if (wants(keys, GRL_METADATA_KEY_TITLE)) setText(media, GRL_METADATA_KEY_TITLE, object.name());
    if (wants(keys, GRL_METADATA_KEY_ARTIST)) setText(media, GRL_METADATA_KEY_ARTIST, source(object, "Artist").asString());
    if (wants(keys, GRL_METADATA_KEY_ALBUM)) setText(media, GRL_METADATA_KEY_ALBUM, source(object, "Album").asString());
    if (wants(keys, GRL_METADATA_KEY_ALBUM_ARTIST))
        setText(media, GRL_METADATA_KEY_ALBUM_ARTIST, source(object, "Album Artist").asString());
    if (wants(keys, GRL_METADATA_KEY_GENRE)) setText(media, GRL_METADATA_KEY_GENRE, source(object, "Genre").asString());
    if (wants(keys, GRL_METADATA_KEY_COMPOSER))
        setText(media, GRL_METADATA_KEY_COMPOSER, source(object, "Composer").asString());
    if (wants(keys, GRL_METADATA_KEY_TRACK_NUMBER))
        setNumber(media, GRL_METADATA_KEY_TRACK_NUMBER, source(object, "Track Number"));
    if (wants(keys, GRL_METADATA_KEY_ALBUM_DISC_NUMBER))
        setNumber(media, GRL_METADATA_KEY_ALBUM_DISC_NUMBER, source(object, "Disc Number"));
    // Rounded to the nearest second rather than cut: 215.6 becomes 216.
    if (wants(keys, GRL_METADATA_KEY_DURATION))
        if (std::optional<double> seconds = object.duration())
            grl_media_set_duration(media, static_cast<gint>(std::lround(*seconds)));
    // Only the year is known, so 1997 is given as 1 January 1997, midnight UTC. The bounds are the
    // years GDateTime can hold, and they are tested before the cast to an integer.
    if (wants(keys, GRL_METADATA_KEY_PUBLICATION_DATE))
        if (std::optional<double> year = source(object, "Year").asNumber(); year && *year >= 1 && *year <= 9999) {
            GDateTime* date = g_date_time_new_utc(static_cast<gint>(*year), 1, 1, 0, 0, 0);
            if (date) {
                grl_media_set_publication_date(media, date);
                g_date_time_unref(date);
            }
        }
    // Resolved at most once, and only when the URL or the MIME type is wanted, since both are made
    // from it.
    std::optional<std::string> path;
    if (wants(keys, GRL_METADATA_KEY_URL) || wants(keys, GRL_METADATA_KEY_MIME)) path = resolvedPath(object);
    if (wants(keys, GRL_METADATA_KEY_URL)) {
        // An object that resolves to no file, such as a stream, keeps its URL text as the library
        // has it.
        if (path) grl_media_set_url(media, fileURI(*path).c_str());
        else setText(media, GRL_METADATA_KEY_URL, object.URLText());
    }
    if (wants(keys, GRL_METADATA_KEY_MIME) && path) {
        // By name only: the file may be on a disk that is not mounted.
        gchar* type = g_content_type_guess(path->c_str(), nullptr, 0, nullptr);
        gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
        // That type is the answer for an unknown name, so it is left out rather than handed on as
        // if it were known.
        if (mime && std::string_view(mime) != "application/octet-stream") grl_media_set_mime(media, mime);
        g_free(mime);
        g_free(type);
    }
    // Held in 64 bits, so sizes above 2 GiB fit.
    if (wants(keys, GRL_METADATA_KEY_SIZE))
        if (std::optional<double> size = source(object, "Size").asNumber()) grl_media_set_size(media, static_cast<gint64>(*size));
    if (wants(keys, GRL_METADATA_KEY_MODIFICATION_DATE)) setDate(media, GRL_METADATA_KEY_MODIFICATION_DATE, object.modificationDate());
    // A stored 80 gives 80 / 20 = 4 of 5 stars, and 50 gives 2.5, as halves are not rounded.
    if (wants(keys, GRL_METADATA_KEY_RATING))
        if (std::optional<double> rating = source(object, "Rating").asNumber())
            grl_media_set_rating(media, static_cast<float>(*rating / kRatingPerStar), static_cast<float>(kStars));
    if (wants(keys, GRL_METADATA_KEY_PLAY_COUNT)) setNumber(media, GRL_METADATA_KEY_PLAY_COUNT, source(object, "Play Count"));
    if (wants(keys, GRL_METADATA_KEY_LAST_PLAYED))
        if (std::optional<ov::plist::Date> played = source(object, "Play Date UTC").asDate())
            setDate(media, GRL_METADATA_KEY_LAST_PLAYED, ov::platform::Timestamp::fromSecondsSince1970(played->secondsSince1970));
}

}  // namespace grlmelvano
