//===- Menu.cpp - menus and menu items a host renders ---*- C++ -*-===//
#include "platform/services/Menu.h"

namespace ov::platform {

bool MenuItem::perform() const {
    if (!_enabled) return false;
    std::shared_ptr<MenuTarget> target = _target.lock();
    return target && target->performMenuAction(_action, *this);
}

MenuItem& Menu::addItem(MenuItem item) { return _items.emplace_back(std::move(item)); }

}  // namespace ov::platform
