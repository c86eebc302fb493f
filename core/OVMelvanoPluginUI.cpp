//===- OVMelvanoPluginUI.cpp - the user-facing operations, over this plug-in's view ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

#include "core/BundleExports.h"
#include "core/MelvanoAccessSlots.h"
#include "ui/AlbumArtwork.h"
#include "ui/ContextMenus.h"
#include "ui/PasteboardFlavor.h"
#include "ui/SearchOptions.h"

// Carries the user-facing operations of the plug-in to free functions in ov::ui, most of which
// receive _view. Through that view they ask the plug-in back for its menu target, version text,
// localized strings and icons, so they need no access to the plug-in class itself. Control thus
// runs from a plug-in method to a free function and, where needed, through the view into the
// plug-in again. Pasteboard writes differ: the base class writes first and its result goes along.
std::shared_ptr<ov::platform::MenuTarget> OVMelvanoPlugin::View::menuTarget() const {
    // lock() gives null when no shared_ptr owns the plug-in, for example during its destruction,
    // and the cast passes that null on. Otherwise the result shares ownership and keeps the
    // plug-in alive while it is held.
    return std::dynamic_pointer_cast<MenuTarget>(_plugin.weak_from_this().lock());
}

std::optional<std::string> OVMelvanoPlugin::View::versionText() const { return _plugin.MelvanoApplicationVersion(); }

std::optional<std::string> OVMelvanoPlugin::View::localizedString(std::string_view key) const {
    return _plugin.localizedString(key);
}

OVImagePtr OVMelvanoPlugin::View::hostGroupIcon(OVGroupType kind) const {
    // The qualified name picks the base class's version. An unqualified call would reach the
    // plug-in's own one below, which asks _icons instead.
    return _plugin.OVMelvanoMediaManager::iconForMediaGroupTypeIdentifier(kind);
}

ov::library::LibraryVersionKeys OVMelvanoPlugin::View::versionKeys() const {
    return {_plugin.MelvanoApplicationVersion(), _plugin.musicFolderPath()};
}

// Identity and icons.
std::uintptr_t OVMelvanoPlugin::mediaTypesSupported() const noexcept { return ov::ui::mediaTypesSupported(); }

OVImagePtr OVMelvanoPlugin::rootMediaGroupIcon() { return _appIcon.icon(_view); }

OVImagePtr OVMelvanoPlugin::displayImage() { return ov::ui::displayImage(_view); }

std::string OVMelvanoPlugin::displayName() { return ov::ui::displayName(rootMediaGroupTitle()); }

std::uintptr_t OVMelvanoPlugin::displayMediaTypesForBrowserType(std::uintptr_t browserType) const noexcept {
    // The answer rests on browserType alone. An exception leaving this call would end the process,
    // since the method is noexcept.
    return ov::ui::displayMediaTypesForBrowserType(browserType);
}

OVImagePtr OVMelvanoPlugin::iconForMediaGroupTypeIdentifier(OVGroupType typeIdentifier) {
    // The major version is asked for at each call, so the icon is chosen for the version known at
    // that moment.
    return _icons.groupIcon(typeIdentifier, majorAppVersion());
}

// Context menus.
bool OVMelvanoPlugin::performMenuAction(const std::string& action, const ov::platform::MenuItem& sender) {
    return ov::ui::performMenuAction(_view, action, sender);
}

ov::platform::MenuPtr OVMelvanoPlugin::contextMenuForMediaGroup(const OVMediaGroupPtr& group) {
    return ov::ui::contextMenuForMediaGroup(_view, group);
}

ov::platform::MenuPtr OVMelvanoPlugin::contextMenuForMediaObject(const OVMediaObjectPtr& object,
                                                                 const OVMediaGroupPtr& group) {
    return ov::ui::contextMenuForMediaObject(_view, object, group);
}

void OVMelvanoPlugin::contextMenuOpen(const ov::platform::MenuItem& sender) { ov::ui::contextMenuOpen(_view, sender); }

void OVMelvanoPlugin::contextMenuReveal(const ov::platform::MenuItem& sender) {
    ov::ui::contextMenuReveal(_view, sender);
}

// Album artwork.
OVImagePtr OVMelvanoPlugin::albumArtworkForTrack(const OVMediaObject& track) {
    // The braces fill one argument by position, so their order must match the fields of its type.
    return ov::ui::albumArtworkForTrack(track, {_artworkBound, _MelvanoAccessLock, _MelvanoAccessContext,
                                                MVAccessContextCreate, MVAccessCopyArtwork, HexStringToUInt64});
}

std::optional<std::string> OVMelvanoPlugin::artworkFrameworkPath() const {
    // get() lends the bundle without giving up ownership; without a bundle the pointer is null.
    return ov::ui::artworkFrameworkPath(_artworkBundle.get());
}

// Search options and the pasteboard.
std::optional<ov::plist::MutableValue> OVMelvanoPlugin::searchOptions(const OVMediaGroup* group) const {
    return ov::ui::searchOptions(_view, group);
}

std::vector<std::string> OVMelvanoPlugin::supportedPasteboardTypes() { return ov::ui::supportedPasteboardTypes(); }

bool OVMelvanoPlugin::writeMediaGroups(const std::vector<OVMediaGroupPtr>& groups,
                                       ov::platform::Pasteboard& pasteboard) {
    // The base class's write is an argument, so it has finished before the outer function starts
    // on the same pasteboard.
    return ov::ui::writeMediaGroups(_view, groups, pasteboard,
                                    OVMelvanoMediaManager::writeMediaGroups(groups, pasteboard));
}

bool OVMelvanoPlugin::writeMediaObjects(const std::vector<OVMediaObjectPtr>& objects,
                                        ov::platform::Pasteboard& pasteboard) {
    // Same order as for groups: the base class writes first, and its result is the last argument.
    return ov::ui::writeMediaObjects(_view, objects, pasteboard,
                                     OVMelvanoMediaManager::writeMediaObjects(objects, pasteboard));
}

std::optional<std::vector<OVMediaGroupPtr>> OVMelvanoPlugin::mediaGroupsFromPasteboard(
    const ov::platform::Pasteboard& pasteboard) const {
    return ov::ui::mediaGroupsFromPasteboard(_view, pasteboard);
}

std::optional<std::vector<OVMediaObjectPtr>> OVMelvanoPlugin::mediaObjectsFromPasteboard(
    const ov::platform::Pasteboard& pasteboard) const {
    return ov::ui::mediaObjectsFromPasteboard(_view, pasteboard);
}
