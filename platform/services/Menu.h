//===- Menu.h - menus and menu items a host renders ---*- C++ -*-===//
//
// Plain objects: a menu is a title and its items; an item carries what a host needs to
// show it (title, key equivalent, enabled) and what choosing it does: a named action
// sent to its target with the item itself, from which the target reads back the item's
// represented object. Named actions keep the menu free of the target's type, as desktop
// menu models name their actions.
//
// Owns: a menu owns its items; an item holds its represented object and a weak reference
// to its target (a menu never keeps the object that made it alive). Threads: made and
// used on one thread, the host's user-interface thread.
//===----------------------------------------------------------------------------===//
#pragma once

#include "platform/system/Export.h"

#include <any>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ov::platform {

class MenuItem;

/// What menu items send their actions to.
class OV_PLATFORM_EXPORT MenuTarget {
public:
    virtual ~MenuTarget() = default;
    /// Carries out the named action for the chosen item; false when the target has no
    /// such action.
    virtual bool performMenuAction(const std::string& action, const MenuItem& sender) = 0;
};

class OV_PLATFORM_EXPORT MenuItem {
public:
    MenuItem(std::string title, std::string action, std::string keyEquivalent)
        : _title(std::move(title)), _action(std::move(action)), _keyEquivalent(std::move(keyEquivalent)) {}

    [[nodiscard]] const std::string& title() const noexcept { return _title; }
    [[nodiscard]] const std::string& action() const noexcept { return _action; }
    /// Empty: no keyboard shortcut.
    [[nodiscard]] const std::string& keyEquivalent() const noexcept { return _keyEquivalent; }
    [[nodiscard]] std::shared_ptr<MenuTarget> target() const noexcept { return _target.lock(); }
    void setTarget(const std::shared_ptr<MenuTarget>& target) { _target = target; }
    [[nodiscard]] const std::any& representedObject() const noexcept { return _representedObject; }
    void setRepresentedObject(std::any object) { _representedObject = std::move(object); }
    [[nodiscard]] bool isEnabled() const noexcept { return _enabled; }
    void setEnabled(bool enabled) noexcept { _enabled = enabled; }

    /// Sends the action to the target, as choosing the item does; false when the item is
    /// disabled, its target is gone or does not know the action.
    bool perform() const;

private:
    std::string _title;
    std::string _action;
    std::string _keyEquivalent;
    std::weak_ptr<MenuTarget> _target;
    std::any _representedObject;
    bool _enabled = true;
};

class OV_PLATFORM_EXPORT Menu {
public:
    explicit Menu(std::string title) : _title(std::move(title)) {}

    [[nodiscard]] const std::string& title() const noexcept { return _title; }
    /// When on, a host may disable items whose target cannot act; off keeps every item as made.
    [[nodiscard]] bool autoenablesItems() const noexcept { return _autoenablesItems; }
    void setAutoenablesItems(bool on) noexcept { _autoenablesItems = on; }
    [[nodiscard]] const std::vector<MenuItem>& items() const noexcept { return _items; }
    /// Adds an item at the end and returns it.
    MenuItem& addItem(MenuItem item);

private:
    std::string _title;
    bool _autoenablesItems = true;
    std::vector<MenuItem> _items;
};

using MenuPtr = std::shared_ptr<Menu>;

}  // namespace ov::platform
