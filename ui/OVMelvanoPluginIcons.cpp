//===- OVMelvanoPluginIcons.cpp - the plug-in's identity, root icon and group icons ---*- C++ -*-===//
#include "core/OVMelvanoPlugin.h"

#include <string_view>

#include "host/OVConstants.h"
#include "host/OVMediaBrowserImageManager.h"
#include "platform/desktop/ApplicationRegistry.h"
#include "platform/image/Image.h"
#include "platform/system/SystemLog.h"
#include "ui/GroupIconNames.h"

namespace {

/// The root icon's size in points.
constexpr ov::platform::Size kRootIconSize{16.0, 16.0};

// Media-type masks in the host's encoding: bit N stands for media type N + 1.
constexpr std::uintptr_t maskOf(unsigned mediaType) noexcept { return std::uintptr_t{1} << (mediaType - 1); }
// A type's mask is one bit, and types count from 1: type 3 gives 1 << 2 = 4. Joined with type 1,
// whose mask is 1, that makes 5.
constexpr std::uintptr_t kAudioAndVideo = maskOf(OVMediaTypeAudio) | maskOf(OVMediaTypeVideo);
constexpr std::uintptr_t kVideoOnly = maskOf(OVMediaTypeVideo);
constexpr std::uintptr_t kEveryMediaType = kAudioAndVideo | maskOf(2);
// Pins the numbers, so a changed media type constant stops the build instead of silently altering
// the masks.
static_assert(kAudioAndVideo == 5 && kVideoOnly == 4 && kEveryMediaType == 7);

}  // namespace

std::uintptr_t OVMelvanoPlugin::mediaTypesSupported() const noexcept { return kAudioAndVideo; }

OVImagePtr OVMelvanoPlugin::rootMediaGroupIcon() {
    // Held through the whole lookup, so callers arriving together wait for one search and then
    // share its result.
    std::lock_guard guard(_appIconLock);
    if (_appIcon) return _appIcon;

    OVImagePtr icon;
    if (const auto application = ov::platform::findApplication(OVMelvanoCreatorCode, std::nullopt, std::nullopt))
        icon = ov::platform::iconForFile(*application);
    if (!icon) icon = OVMediaBrowserImageManager::sharedInstance().imageNamed(ov::ui::kAppIconName, pluginBundle());
    if (!icon) return nullptr;  // nothing cached: the next call tries both sources again

    // The image manager hands the same image to every caller: size a copy of our own,
    // which shares the pixels.
    auto own = std::make_shared<ov::platform::Image>(icon->name(), icon->bitmap());
    own->setScalesWhenResized(true);
    own->setSize(kRootIconSize);
    // Stored only once fully sized, because later calls return this same image without touching it
    // again.
    _appIcon = std::move(own);
    return _appIcon;
}

OVImagePtr OVMelvanoPlugin::displayImage() {
    ov::platform::systemLog(
        "Call to deprecated method OVMelvanoPlugin::displayImage. Please update your code to use "
        "OVMelvanoPlugin:rootMediaGroupIcon:");
    return rootMediaGroupIcon();
}

std::string OVMelvanoPlugin::displayName() {
    ov::platform::systemLog(
        "Call to deprecated method OVMelvanoPlugin::displayName. Please update your code to use "
        "OVMelvanoPlugin:rootMediaGroupTitle:");
    return rootMediaGroupTitle();
}

// The cases give 5, 4 and 7 for browser types 0, 2 and 3. Type 1 and any other value give 0, a
// mask with no media type in it.
std::uintptr_t OVMelvanoPlugin::displayMediaTypesForBrowserType(std::uintptr_t browserType) const noexcept {
    switch (browserType) {
    case 0: return kAudioAndVideo;
    case 2: return kVideoOnly;
    case 3: return kEveryMediaType;
    default: return 0;
    }
}

OVImagePtr OVMelvanoPlugin::iconForMediaGroupTypeIdentifier(OVGroupType typeIdentifier) {
    return _icons.groupIcon(typeIdentifier, majorAppVersion());
}

OVImagePtr OVMelvanoPlugin::Icons::groupIcon(OVGroupType kind, std::intptr_t majorVersion) const {
    // Kinds are compared by address, not by content. The root is handled first because
    // groupIconName has no name for it.
    if (kind == &OVMelvanoRootGroupTypeIdentifier) return _plugin.rootMediaGroupIcon();
    if (const auto name = ov::ui::groupIconName(kind, majorVersion)) return _plugin.iconNamed(*name);
    // The qualified call runs the base class's version. An unqualified one would reach this
    // class's iconForMediaGroupTypeIdentifier, which calls groupIcon again, and the two would
    // recurse without end.
    return _plugin.OVMelvanoMediaManager::iconForMediaGroupTypeIdentifier(kind);
}

OVImagePtr OVMelvanoPlugin::Icons::trackIcon(bool isProtected, std::intptr_t majorVersion) const {
    // Unlike groupIcon there is no fallback here: trackIconName always gives a name, and whatever
    // iconNamed returns for it is the answer.
    return _plugin.iconNamed(ov::ui::trackIconName(isProtected, majorVersion));
}

OVImagePtr OVMelvanoPlugin::Icons::rootIcon() const { return _plugin.rootMediaGroupIcon(); }
