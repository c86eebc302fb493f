//===- CountingAccessState.h - what the counting artwork library records ---*- C++ -*-===//
//
// Owns: nothing. Threads: the test thread only.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>

struct OVTestAccessCounts {
    int creates = 0;
    int releases = 0;
    int copies = 0;
    bool createFails = false;
    std::uint64_t lastPersistentID = 0;
    bool lastContextWasOurs = false;
    std::int32_t lastReserved = -1;
    bool lastInfoWasZero = false;
    const void* reply = nullptr;    // the image bytes MVAccessCopyArtwork hands back
    std::uint64_t replyLength = 0;  // 0: it finds no artwork
};

extern "C" typedef OVTestAccessCounts* (*OVTestAccessStateFunction)();
