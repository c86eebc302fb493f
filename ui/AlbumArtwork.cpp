//===- AlbumArtwork.cpp - album artwork of a track ---*- C++ -*-===//
#include "ui/AlbumArtwork.h"

#include <cstdlib>
#include <cstring>

#include "host/OVConstants.h"
#include "platform/desktop/Thumbnails.h"
#include "platform/image/ImageDecoding.h"
#include "platform/system/Files.h"

namespace ov::ui {
namespace {

// Finds a track's picture by one of two routes. A video gets a desktop thumbnail of its file;
// anything else goes by persistent ID to the artwork library, whose returned bytes are decoded
// into an image. Calls into the library share one context and happen under the access lock, while
// the thumbnail route does not take it. A missing path, context or ID ends in a null image.
constexpr std::uint32_t kThumbnailSide = 512;
// Counts the terminating zero, so an ID may have at most 255 characters.
constexpr std::size_t kPersistentIDBufferSize = 256;

}  // namespace

OVImagePtr albumArtworkForTrack(const OVMediaObject& track, const ArtworkAccess& access) {
    // Without the library there is no artwork at all, videos included.
    if (!access.bound) return nullptr;

    if (track.mediaType() == OVMediaTypeVideo) {
        const std::optional<std::string> path = track.aliasResolvedPath();
        if (!path) return nullptr;
        std::shared_ptr<const ov::platform::Bitmap> thumbnail = ov::platform::thumbnailForFile(*path, kThumbnailSide);
        if (!thumbnail) return nullptr;
        return std::make_shared<ov::platform::Image>(*path, std::move(thumbnail));
    }

    void* data = nullptr;
    {
        std::lock_guard guard(access.lock);
        // Created on first use and kept in the caller's slot for later requests; while it stays
        // null, the next request tries again.
        if (!access.context && access.contextCreate) access.contextCreate(nullptr, &access.context);
        // The library is never handed a context it did not make.
        if (!access.context || !access.copyArtwork) return nullptr;
        const std::optional<std::string_view> text = track.textForKey(OVMelvanoPersistentIDKey);
        if (!text || text->empty() || text->size() >= kPersistentIDBufferSize) return nullptr;
        char buffer[kPersistentIDBufferSize] = {};
        for (std::size_t i = 0; i < text->size(); ++i) {
            const auto c = static_cast<unsigned char>((*text)[i]);
            // A zero byte would also make strlen below report a shorter ID than the text holds.
            if (c == 0 || c > 0x7F) return nullptr;  // not ASCII text
            buffer[i] = static_cast<char>(c);
        }
        const std::uint64_t persistentID =
            access.persistentIDValue(static_cast<std::uint32_t>(std::strlen(buffer)), buffer);
        std::int32_t info = 0;
        access.copyArtwork(access.context, persistentID, 0, &data, &info);
    }
    if (!data) return nullptr;
    // Decoding runs outside the lock: other requests need not wait for it.
    const std::span<const std::uint8_t> bytes = MVAccessArtworkBytes(data);
    OVImagePtr image =
        ov::platform::imageWithData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                    std::string(track.ID().value_or("")));
    // The decoder reads through a view of data, so the buffer is freed only after decoding;
    // copyArtwork leaves it to this function to free.
    std::free(data);
    return image;
}

std::optional<std::string> artworkFrameworkPath(const ov::platform::LoadedLibrary* library) {
    if (!library) return std::nullopt;
    return ov::platform::deletingLastPathComponent(library->path());
}

}  // namespace ov::ui
