//===- LibraryContext.h - what the library model needs from the manager it builds for ---*- C++ -*-===//
//
// The model makes host groups and media objects from a library dictionary. Three things
// come from outside: the version of the player that wrote the file (it picks the icons
// and the tree's shape), the identifier the objects carry back to their plug-in, and the
// icons themselves. They are named here and passed in, never read from a manager's fields.
//
// Owns: a share of the identifier; the icon lookup is borrowed and must outlive the
// context. Threads: a context is read by the threads of one load; the lookup must be
// safe to call from each of them.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/OVConstants.h"
#include "host/OVMediaObject.h"

namespace ov::library {

/// Where group and track icons come from.
class IconLookup {
public:
    virtual ~IconLookup() = default;
    /// The icon of a group of kind, as a library of majorVersion shows it; none when there is none.
    [[nodiscard]] virtual OVImagePtr groupIcon(OVGroupType kind, std::intptr_t majorVersion) const = 0;
    /// The icon of a track, protected or not, as a library of majorVersion shows it.
    [[nodiscard]] virtual OVImagePtr trackIcon(bool isProtected, std::intptr_t majorVersion) const = 0;
    /// The icon of the published root and the movie root.
    [[nodiscard]] virtual OVImagePtr rootIcon() const = 0;
};

struct LibraryContext {
    /// The major version of the player that wrote the library (0 before any was read).
    std::intptr_t majorVersion = 0;
    /// What every media object names as its source.
    std::shared_ptr<const std::string> pluginIdentifier;
    /// None: the model sets no icons.
    const IconLookup* icons = nullptr;

    [[nodiscard]] OVImagePtr groupIcon(OVGroupType kind) const {
        return icons ? icons->groupIcon(kind, majorVersion) : nullptr;
    }
    [[nodiscard]] OVImagePtr trackIcon(bool isProtected) const {
        return icons ? icons->trackIcon(isProtected, majorVersion) : nullptr;
    }
    [[nodiscard]] OVImagePtr rootIcon() const { return icons ? icons->rootIcon() : nullptr; }
};

}  // namespace ov::library
