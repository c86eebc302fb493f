//===- PluginIcons.h - the plug-in's media types, root icon and group icons ---*- C++ -*-===//
//
// Owns: RootIcon keeps the sized root icon once one was found. Threads: any; the root
// icon is found and kept under its own lock.
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "library/LibraryContext.h"
#include "ui/PluginView.h"

namespace ov::ui {

[[nodiscard]] std::uintptr_t mediaTypesSupported() noexcept;
[[nodiscard]] std::uintptr_t displayMediaTypesForBrowserType(std::uintptr_t browserType) noexcept;

/// The player's application icon, else the bundle's own, sized for the root row.
class RootIcon {
public:
    [[nodiscard]] OVImagePtr icon(const PluginView& view);
    /// Forgets the icon: the next call looks for it again.
    void reset();

private:
    std::recursive_mutex _lock;
    OVImagePtr _icon;
};

/// The deprecated names of the root's icon and title: each logs that it was called.
[[nodiscard]] OVImagePtr displayImage(const PluginView& view);
[[nodiscard]] std::string displayName(std::string title);

/// The plug-in's icons as the library model asks for them.
class PluginIcons final : public ov::library::IconLookup {
public:
    explicit PluginIcons(const PluginView& view) : _view(view) {}
    [[nodiscard]] OVImagePtr groupIcon(OVGroupType kind, std::intptr_t majorVersion) const override;
    [[nodiscard]] OVImagePtr trackIcon(bool isProtected, std::intptr_t majorVersion) const override;
    [[nodiscard]] OVImagePtr rootIcon() const override;

private:
    const PluginView& _view;
};

}  // namespace ov::ui
