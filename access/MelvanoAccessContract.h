//===- MelvanoAccessContract.h - the artwork-access library's five functions ---*- C++ -*-===//
//
// The library MelvanoAccess.framework/MelvanoAccess.so exports these five functions with C
// linkage; the plug-in looks them up by name.
//
// - MVAccessContextCreate(reserved, &context): writes a new context (one reference) and
//   returns 0; reserved is ignored. Nothing is written on failure.
// - MVAccessContextRetain(context): adds a reference; returns context.
// - MVAccessContextRelease(context): drops a reference; the last one frees the context.
// - MVAccessCopyArtwork(context, persistentID, reserved, &data, &info): the picture of the
//   track whose persistent ID is given, from the library file that the shared preferences
//   name (as the plug-in finds it). On success returns 0 and writes into data one block
//   allocated with malloc, laid out as a 64-bit length in the machine's byte order
//   followed by that many bytes of an image file (JPEG, PNG, WebP or whatever the track
//   holds); the caller frees it with free. On failure returns non-zero and writes nothing
//   into data. info is set to 0 when given.
// - MVAccessCopyArtworkWithURL(context, url, reserved, &data, &info): the same for the
//   track file at a location text (a file URL).
//
// A context may be used from several threads at once.
//
// Owns: a returned block passes to the caller. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

extern "C" {
typedef std::int32_t (*MVAccessContextCreateFunction)(void* reserved, void** outContext);
typedef void* (*MVAccessContextRetainFunction)(void* context);
typedef void (*MVAccessContextReleaseFunction)(void* context);
typedef std::int32_t (*MVAccessCopyArtworkFunction)(void* context, std::uint64_t persistentID, std::int32_t reserved,
                                                    void** outData, std::int32_t* outInfo);
typedef std::int32_t (*MVAccessCopyArtworkWithURLFunction)(void* context, const char* url, std::int32_t reserved,
                                                           void** outData, std::int32_t* outInfo);
}

/// The image bytes of a block the library returned (which stays the caller's to free).
[[nodiscard]] inline std::span<const std::uint8_t> MVAccessArtworkBytes(const void* block) noexcept {
    if (!block) return {};
    std::uint64_t length = 0;
    std::memcpy(&length, block, sizeof length);
    return {static_cast<const std::uint8_t*>(block) + sizeof length, static_cast<std::size_t>(length)};
}
