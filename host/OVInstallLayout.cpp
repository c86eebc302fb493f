//===- OVInstallLayout.cpp - where the plug-ins and the artwork library are installed ---*- C++ -*-===//
#include "host/OVInstallLayout.h"

#include <filesystem>

#include "platform/services/Bundle.h"
#include "platform/system/Files.h"

// Both from the install rules: LIBDIR's own folder for the system layout, and the way
// from LIBDIR up to the prefix.
#ifndef OV_INSTALL_PRIVATE_FOLDER
#define OV_INSTALL_PRIVATE_FOLDER "ovbrowse"
#endif
#ifndef OV_INSTALL_PREFIX_FROM_LIBDIR
#define OV_INSTALL_PREFIX_FROM_LIBDIR ".."
#endif

namespace {

// Any object of libovhost's own tells the loader which file it is.
constexpr char kInThisLibrary = 0;

}  // namespace

std::string OVInstalledFolder(std::string_view name) {
    const std::optional<std::string> libraries = ov::platform::folderOfLoadedObject(&kInThisLibrary);
    if (!libraries) return std::string(name);
    const std::filesystem::path folder(*libraries);
    const std::string system = (folder / OV_INSTALL_PRIVATE_FOLDER / name).string();
    if (ov::platform::isDirectory(system)) return system;
    return (folder / OV_INSTALL_PREFIX_FROM_LIBDIR / name).lexically_normal().string();
}
