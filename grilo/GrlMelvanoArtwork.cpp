//===- GrlMelvanoArtwork.cpp - a track's picture written once as PNG ---*- C++ -*-===//
#include "grilo/GrlMelvanoArtwork.h"

#include <glib.h>

#include <string>

#include "host/OVConstants.h"
#include "platform/system/Files.h"
#include "platform/image/ImageDecoding.h"

namespace grlmelvano {
namespace {

// A name made of the ID's letters and digits only: IDs come from the library file.
std::string fileNameFor(const OVMediaObject& object) {
    std::optional<std::string_view> id = object.sourceProperties().value().get(OVMelvanoPersistentIDKey).asString();
    if (!id) id = object.ID();
    if (!id || id->empty()) return {};
    std::string name;
    for (char c : *id) name += g_ascii_isalnum(c) ? c : '_';
    return name + ".png";
}

// The provider gives a video's freedesktop thumbnail as its picture.
std::shared_ptr<const ov::platform::Bitmap> pictureOf(const OVMediaObject& object, OVMediaArtworkProvider* artwork) {
    if (!artwork) return nullptr;
    OVImagePtr image = artwork->albumArtworkForTrack(object);
    return image ? image->bitmap() : nullptr;
}

}  // namespace

void fillThumbnail(GrlMedia* media, const OVMediaObject& object, OVMediaArtworkProvider* artwork) {
    const std::string name = fileNameFor(object);
    if (name.empty()) return;
    gchar* folder = g_build_filename(g_get_user_cache_dir(), "ovbrowse", "artwork", nullptr);
    const std::string path = std::string(folder) + "/" + name;
    g_free(folder);
    if (!ov::platform::fileExists(path)) {
        std::shared_ptr<const ov::platform::Bitmap> bitmap = pictureOf(object, artwork);
        if (!bitmap) return;
        std::optional<std::string> png = ov::platform::encodePNG(*bitmap);
        if (!png) return;
        if (g_mkdir_with_parents(ov::platform::deletingLastPathComponent(path).c_str(), 0700) != 0) return;
        if (!ov::platform::writeFileAtomically(path, *png)) return;
    }
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri) grl_media_set_thumbnail(media, uri);
    g_free(uri);
}

}  // namespace grlmelvano
