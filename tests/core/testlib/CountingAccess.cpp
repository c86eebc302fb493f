//===- CountingAccess.cpp - an artwork library for tests that counts its calls ---*- C++ -*-===//
//
// Exports the five names and OVTestAccessState(), through which a test sets the reply
// and reads the counts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CountingAccessState.h"

namespace {
// Acts as an artwork library whose replies a test controls. Every export works on this one shared
// state: the test sets createFails, reply and replyLength through OVTestAccessState, and the calls
// add to the counts and note their last arguments. Nothing resets it here, so counts add up until
// the test clears them.
OVTestAccessCounts gState;
int gContext;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) OVTestAccessCounts* OVTestAccessState() { return &gState; }

__attribute__((visibility("default"))) std::int32_t MVAccessContextCreate(void*, void** outContext) {
    // Counted before the failure check, so refused attempts show up too.
    ++gState.creates;
    if (gState.createFails) return -1;
    *outContext = &gContext;
    return 0;
}

__attribute__((visibility("default"))) void* MVAccessContextRetain(void* context) { return context; }

__attribute__((visibility("default"))) void MVAccessContextRelease(void* context) {
    // Releases of a foreign pointer are not counted.
    if (context == &gContext) ++gState.releases;
}

__attribute__((visibility("default"))) std::int32_t MVAccessCopyArtwork(void* context, std::uint64_t persistentID,
                                                                        std::int32_t reserved, void** outData,
                                                                        std::int32_t* outInfo) {
    ++gState.copies;
    gState.lastPersistentID = persistentID;
    gState.lastContextWasOurs = context == &gContext;
    gState.lastReserved = reserved;
    gState.lastInfoWasZero = outInfo && *outInfo == 0;
    if (gState.replyLength == 0) return -1;
    const std::uint64_t length = gState.replyLength;
    // The block is the length in eight bytes, then the image: a 5-byte reply takes 13 bytes. It
    // comes from malloc and passes to the caller.
    void* block = std::malloc(sizeof length + length);
    std::memcpy(block, &length, sizeof length);
    std::memcpy(static_cast<char*>(block) + sizeof length, gState.reply, length);
    *outData = block;
    return 0;
}

__attribute__((visibility("default"))) std::int32_t MVAccessCopyArtworkWithURL(void*, const char*, std::int32_t, void**,
                                                                               std::int32_t*) {
    return -1;
}
}
