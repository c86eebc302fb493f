//===- MelvanoAccessExports.cpp - the artwork library's five exported functions ---*- C++ -*-===//
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "access/ArtworkContext.h"
#include "access/MelvanoAccessContract.h"

namespace {

// Exposes the artwork context to C callers as a reference-counted opaque pointer. The two copy
// functions run their lookup inside a guard that turns exceptions into a failure code, then pass
// the picture on in one malloc block that the caller frees.
constexpr std::int32_t kSuccess = 0;
constexpr std::int32_t kFailure = -1;

std::int32_t handOver(const std::optional<std::string>& bytes, void** outData) {
    if (!bytes) return kFailure;
    const std::uint64_t length = bytes->size();
    // A 5-byte picture takes a 13-byte block: the length 5 in the first 8 bytes, then the picture.
    void* block = std::malloc(sizeof length + bytes->size());
    if (!block) return kFailure;
    std::memcpy(block, &length, sizeof length);
    std::memcpy(static_cast<char*>(block) + sizeof length, bytes->data(), bytes->size());
    *outData = block;
    return kSuccess;
}

// No exception may cross into a caller that knows only C.
template <class Body>
std::int32_t guarded(std::int32_t* outInfo, Body body) noexcept {
    // Set before the body runs, so it is 0 on failure as well.
    if (outInfo) *outInfo = 0;
    try {
        return body();
    } catch (...) {
        return kFailure;
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t MVAccessContextCreate(void*, void** outContext) {
    if (!outContext) return kFailure;
    // The new object starts with a count of one, which is the creator's reference.
    auto* context = new (std::nothrow) ov::access::ArtworkContext;
    if (!context) return kFailure;
    *outContext = context;
    return kSuccess;
}

__attribute__((visibility("default"))) void* MVAccessContextRetain(void* context) {
    if (context) static_cast<ov::access::ArtworkContext*>(context)->retain();
    return context;
}

__attribute__((visibility("default"))) void MVAccessContextRelease(void* context) {
    auto* c = static_cast<ov::access::ArtworkContext*>(context);
    // With two references left, the first release sees 2 and the second sees 1, so just one caller
    // deletes.
    if (c && c->release()) delete c;
}

__attribute__((visibility("default"))) std::int32_t MVAccessCopyArtwork(void* context, std::uint64_t persistentID,
                                                                        std::int32_t, void** outData,
                                                                        std::int32_t* outInfo) {
    return guarded(outInfo, [&] {
        if (!context || !outData) return kFailure;
        return handOver(static_cast<ov::access::ArtworkContext*>(context)->artworkForPersistentID(persistentID),
                        outData);
    });
}

__attribute__((visibility("default"))) std::int32_t MVAccessCopyArtworkWithURL(void* context, const char* url,
                                                                               std::int32_t, void** outData,
                                                                               std::int32_t* outInfo) {
    return guarded(outInfo, [&] {
        if (!context || !url || !outData) return kFailure;
        // The context is only checked for null here; this lookup uses neither its index nor its
        // lock.
        return handOver(ov::access::artworkForLocation(url), outData);
    });
}
}
