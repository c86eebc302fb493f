//===- OVMediaManagerDescription.h - what a host may ask a library's manager ---*- C++ -*-===//
//
// A host that loads a plug-in at run time knows the manager only as an OVMediaManager; the
// questions about the library it shows (where the file is, which version wrote it, the
// movie tree, identity and media types) are asked through this interface, which the
// plug-in's principal class adopts. Everything here is pure and inline, so the interface
// needs no code of its own in any library; a host reaches it through
// OVMediaManager::description(), nullptr when the manager does not adopt it.
//
// Owns: nothing; what an operation returns passes to the caller. Threads: as the
// implementing manager says (moviePlaylists only on the main thread, where it changes).
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/OVHostExport.h"
#include "host/OVMediaGroup.h"

class OV_HOST_EXPORT OVMediaManagerDescription {
public:
    /// The library file's full path; none when no library is known.
    [[nodiscard]] virtual std::optional<std::string> dBasePath() const = 0;
    /// Whether the application that owns the library is installed.
    [[nodiscard]] virtual bool appInstalled() const = 0;
    /// Whether the artwork-access library was bound.
    [[nodiscard]] virtual bool loadedMelvanoArtworkFramework() const = 0;
    /// The published movie tree: at most one group, its root.
    [[nodiscard]] virtual const std::vector<OVMediaGroupPtr>& moviePlaylists() const = 0;
    /// The major version of the application that wrote the library; 0 before a read.
    [[nodiscard]] virtual std::intptr_t majorAppVersion() const = 0;
    /// The library's full version text.
    [[nodiscard]] virtual std::optional<std::string> MelvanoApplicationVersion() const = 0;
    /// The media folder as the library names it.
    [[nodiscard]] virtual std::optional<std::string> musicFolderPath() const = 0;
    /// Why the last load that read the library published no tree, as that read found it
    /// ("cannot read /a/x.xml: not a regular file: a named pipe"); none after a load that
    /// published one, or before any.
    [[nodiscard]] virtual std::optional<std::string> loadFailure() const = 0;
    /// Bit masks of the media types the manager offers, in all and per browser type.
    [[nodiscard]] virtual std::uintptr_t mediaTypesSupported() const = 0;
    [[nodiscard]] virtual std::uintptr_t displayMediaTypesForBrowserType(std::uintptr_t browserType) const = 0;
    [[nodiscard]] virtual std::string uniqueID() const = 0;
    [[nodiscard]] virtual std::string rootMediaGroupTitle() const = 0;
    [[nodiscard]] virtual OVImagePtr rootMediaGroupIcon() = 0;

protected:
    ~OVMediaManagerDescription() = default;
};
