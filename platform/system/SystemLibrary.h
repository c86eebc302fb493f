//===- SystemLibrary.h - a system library loaded when first needed ---*- C++ -*-===//
//
// For the libraries that few runs use and that bring others with them (the session bus,
// the MIME database, the picture decoders, MD5): linked, every program of the project
// would map and start them all at each start. Each user keeps a table of the functions it
// calls, filled once:
//
//   #define OV_WEBP(X) X(WebPGetInfo) X(WebPDecodeRGBAInto)
//   struct WebP { OV_WEBP(OV_SYSTEM_FUNCTION) };
//   const Expected<WebP>& webp = systemFunctions<WebP>("libwebp.so.7",
//       [](void* library, WebP& table, std::string& missing) { return true OV_WEBP(OV_BIND_SYSTEM_FUNCTION); });
//
// Only functions without variable arguments, so that each is a plain pointer.
//
// Owns: nothing; a loaded library stays loaded until the process ends. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>

#include "platform/system/Expected.h"
#include "platform/system/Export.h"

/// A member of a table: a pointer to the function `name` that the header declares.
#define OV_SYSTEM_FUNCTION(name) decltype(&::name) name = nullptr;
/// One more binding of a table's member, inside the bind function of loadSystemFunctions.
#define OV_BIND_SYSTEM_FUNCTION(name) &&::ov::platform::bindSystemFunction(library, #name, table.name, missing)

namespace ov::platform {

/// The system library `soname` (found where the loader finds libraries), loaded with every
/// symbol bound now and never closed; the loader's reason when it cannot be.
[[nodiscard]] OV_PLATFORM_EXPORT Expected<void*> openSystemLibrary(const char* soname);

/// The address of the library's symbol `name`; null when it has none.
[[nodiscard]] OV_PLATFORM_EXPORT void* systemLibrarySymbol(void* library, const char* name);

/// Sets function to the library's function `name`; false, with the reason in missing, when
/// the library has none.
template <class Function>
bool bindSystemFunction(void* library, const char* name, Function*& function, std::string& missing) {
    function = reinterpret_cast<Function*>(systemLibrarySymbol(library, name));
    if (!function) missing = std::string("no function ") + name;
    return function != nullptr;
}

/// The Table of soname's functions, bound by bind(library, table, missing); the reason when
/// the library or one of them is missing.
template <class Table, class Bind>
[[nodiscard]] Expected<Table> loadSystemFunctions(const char* soname, const Bind& bind) {
    Expected<void*> library = openSystemLibrary(soname);
    if (!library) return fail(library.error());
    Table table;
    std::string missing;
    if (!bind(*library, table, missing)) return fail(ErrorCode::NotFound, std::string(soname) + ": " + missing);
    return table;
}

/// loadSystemFunctions once: the first call's answer, for every call from the same place
/// (each lambda is a type of its own, and so is its table's slot).
template <class Table, class Bind>
[[nodiscard]] const Expected<Table>& systemFunctions(const char* soname, const Bind& bind) {
    static const Expected<Table> loaded = loadSystemFunctions<Table>(soname, bind);
    return loaded;
}

}  // namespace ov::platform
