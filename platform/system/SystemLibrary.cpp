//===- SystemLibrary.cpp - a system library loaded when first needed ---*- C++ -*-===//
#include "platform/system/SystemLibrary.h"

#include <dlfcn.h>

namespace ov::platform {

Expected<void*> openSystemLibrary(const char* soname) {
    ::dlerror();
    // Never closed: its functions and the threads or handlers it set up stay in use.
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library) return library;
    const char* reason = ::dlerror();
    return fail(ErrorCode::NotFound, reason ? reason : std::string(soname) + " cannot be loaded");
}

void* systemLibrarySymbol(void* library, const char* name) { return ::dlsym(library, name); }

}  // namespace ov::platform
