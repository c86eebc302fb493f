//===- Menu.cpp - menus and menu items a host renders ---*- C++ -*-===//
#include "platform/services/Menu.h"

namespace ov::platform {

bool OVMenuItem::perform() const {
    if (!_enabled) return false;
    std::shared_ptr<OVMenuTarget> target = _target.lock();
    return target && target->performMenuAction(_action, *this);
}

OVMenuItem& OVMenu::addItem(OVMenuItem item) { return _items.emplace_back(std::move(item)); }

}  // namespace ov::platform
