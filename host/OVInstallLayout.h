//===- OVInstallLayout.h - where the plug-ins and the artwork library are installed ---*- C++ -*-===//
//
// Found from where libovhost itself lies, never from the program that uses it, so that
// every host finds the same folders. Two layouts (cmake/OVInstall.cmake):
//
// | tree                                       | NAME ("PlugIns", "Frameworks") |
// |--------------------------------------------|--------------------------------|
// | a system prefix (/usr, /usr/local)         | LIBDIR/ovbrowse/NAME           |
// | any other prefix, and the build tree       | PREFIX/NAME, beside LIBDIR     |
//
// The first is taken when that folder exists.
//
// Owns: nothing. Threads: any.
//===----------------------------------------------------------------------------===//
#pragma once

#include "host/OVHostExport.h"

#include <string>
#include <string_view>

/// The folder NAME of the tree that libovhost was installed or built in; NAME alone when
/// the loader cannot say where libovhost is.
[[nodiscard]] OV_HOST_EXPORT std::string OVInstalledFolder(std::string_view name);
