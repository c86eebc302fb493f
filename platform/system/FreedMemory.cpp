//===- FreedMemory.cpp - giving freed heap back to the system ---*- C++ -*-===//
#include "platform/system/FreedMemory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ov::platform {

void returnFreedMemory() noexcept {
#if defined(__GLIBC__)
    // 0 keeps no pad at the top of the main arena; every arena's free pages go back.
    malloc_trim(0);
#endif
}

void limitHeapArenas(int arenas) noexcept {
#if defined(__GLIBC__)
    (void)mallopt(M_ARENA_MAX, arenas);
#else
    (void)arenas;
#endif
}

}  // namespace ov::platform
