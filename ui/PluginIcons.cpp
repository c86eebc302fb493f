//===- PluginIcons.cpp - the plug-in's media types, root icon and group icons ---*- C++ -*-===//
#include "ui/PluginIcons.h"

#include <string_view>

#include "host/OVConstants.h"
#include "host/OVMediaBrowserImageManager.h"
#include "platform/desktop/ApplicationRegistry.h"
#include "platform/image/Image.h"
#include "platform/system/SystemLog.h"
#include "ui/GroupIconNames.h"

namespace ov::ui {
namespace {

/// The root icon's size in points.
constexpr ov::platform::Size kRootIconSize{16.0, 16.0};

// Media-type masks in the host's encoding: bit N stands for media type N + 1.
constexpr std::uintptr_t maskOf(unsigned mediaType) noexcept { return std::uintptr_t{1} << (mediaType - 1); }
constexpr std::uintptr_t kAudioAndVideo = maskOf(OVMediaTypeAudio) | maskOf(OVMediaTypeVideo);
constexpr std::uintptr_t kVideoOnly = maskOf(OVMediaTypeVideo);
constexpr std::uintptr_t kEveryMediaType = kAudioAndVideo | maskOf(2);
static_assert(kAudioAndVideo == 5 && kVideoOnly == 4 && kEveryMediaType == 7);

}  // namespace

std::uintptr_t mediaTypesSupported() noexcept { return kAudioAndVideo; }

OVImagePtr RootIcon::icon(const PluginView& view) {
    std::lock_guard guard(_lock);
    if (_icon) return _icon;

    OVImagePtr icon;
    if (const auto application = ov::platform::findApplication(OVMelvanoCreatorCode, std::nullopt, std::nullopt))
        icon = ov::platform::iconForFile(*application);
    if (!icon) icon = OVMediaBrowserImageManager::sharedInstance().imageNamed(kAppIconName, view.bundle());
    if (!icon) return nullptr;  // nothing cached: the next call tries both sources again

    // The image manager hands the same image to every caller: size a copy of our own,
    // which shares the pixels (and decodes them only when they are asked for).
    auto own = std::make_shared<ov::platform::Image>(*icon);
    own->setScalesWhenResized(true);
    own->setSize(kRootIconSize);
    _icon = std::move(own);
    return _icon;
}

void RootIcon::reset() {
    std::lock_guard guard(_lock);
    _icon.reset();
}

OVImagePtr displayImage(const PluginView& view) {
    ov::platform::systemLog(
        "Call to deprecated method OVMelvanoPlugin::displayImage. Please update your code to use "
        "OVMelvanoPlugin:rootMediaGroupIcon:");
    return view.rootIcon();
}

std::string displayName(std::string title) {
    ov::platform::systemLog(
        "Call to deprecated method OVMelvanoPlugin::displayName. Please update your code to use "
        "OVMelvanoPlugin:rootMediaGroupTitle:");
    return title;
}

std::uintptr_t displayMediaTypesForBrowserType(std::uintptr_t browserType) noexcept {
    switch (browserType) {
    case 0: return kAudioAndVideo;
    case 2: return kVideoOnly;
    case 3: return kEveryMediaType;
    default: return 0;
    }
}

OVImagePtr PluginIcons::groupIcon(OVGroupType kind, std::intptr_t majorVersion) const {
    if (kind == &OVMelvanoRootGroupTypeIdentifier) return _view.rootIcon();
    if (const auto name = groupIconName(kind, majorVersion)) return _view.iconNamed(*name);
    return _view.hostGroupIcon(kind);
}

OVImagePtr PluginIcons::trackIcon(bool isProtected, std::intptr_t majorVersion) const {
    return _view.iconNamed(trackIconName(isProtected, majorVersion));
}

OVImagePtr PluginIcons::rootIcon() const { return _view.rootIcon(); }

}  // namespace ov::ui
