//===- PluginView.h - what the plug-in's user-facing operations read of the plug-in ---*- C++ -*-===//
//
// The operations of ui/ run over this view, never over the plug-in object itself: the
// plug-in implements it and forwards its overrides. Each call reads the plug-in as it is
// at that moment, so an operation asks only for what it uses, when it uses it.
//
// Owns: nothing; what a call returns passes to the caller. Threads: those of the
// operation that calls it (the plug-in's fields are guarded there).
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/OVMediaGroup.h"
#include "library/LibraryContext.h"
#include "library/LibraryDictionaries.h"
#include "platform/services/Bundle.h"
#include "platform/services/Menu.h"

namespace ov::ui {

class PluginView {
public:
    virtual ~PluginView() = default;

    /// The plug-in as the sender of its notifications and the owner of its pasteboard types.
    [[nodiscard]] virtual const void* identity() const noexcept = 0;
    /// The plug-in as its menu items' target; none once it is going away.
    [[nodiscard]] virtual std::shared_ptr<ov::platform::MenuTarget> menuTarget() const = 0;
    [[nodiscard]] virtual OVMediaGroupPtr rootGroup() const = 0;
    /// Every group of the tree, the root first.
    [[nodiscard]] virtual std::vector<OVMediaGroupPtr> groups() const = 0;
    /// The player's version text, as its library file gives it.
    [[nodiscard]] virtual std::optional<std::string> versionText() const = 0;
    [[nodiscard]] virtual std::shared_ptr<ov::platform::Bundle> bundle() const = 0;
    [[nodiscard]] virtual std::optional<std::string> localizedString(std::string_view key) const = 0;
    /// The bundle's image of that name, as the host's image manager hands it out.
    [[nodiscard]] virtual OVImagePtr iconNamed(std::string_view name) const = 0;
    /// The host's own icon for a kind the plug-in draws none for.
    [[nodiscard]] virtual OVImagePtr hostGroupIcon(OVGroupType kind) const = 0;
    [[nodiscard]] virtual OVImagePtr rootIcon() const = 0;
    /// The library model's context and version keys, from the fields as they are now.
    [[nodiscard]] virtual ov::library::LibraryContext libraryContext() const = 0;
    [[nodiscard]] virtual ov::library::LibraryVersionKeys versionKeys() const = 0;
};

}  // namespace ov::ui
