//===- OVMediaBrowserImageManager.cpp - named images of bundles ---*- C++ -*-===//
#include "host/OVMediaBrowserImageManager.h"

namespace {

// A name is one file name inside Resources/: nothing that could lead out of it.
bool isPlainName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.find("..") == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace

OVMediaBrowserImageManager& OVMediaBrowserImageManager::sharedInstance() {
    static OVMediaBrowserImageManager instance;
    return instance;
}

OVImagePtr OVMediaBrowserImageManager::imageNamed(std::string_view name,
                                                  const std::shared_ptr<ov::platform::Bundle>& bundle) {
    if (!bundle || !isPlainName(name)) return nullptr;
    std::pair<std::string, std::string> key{bundle->bundlePath(), std::string(name)};
    {
        std::lock_guard guard(_lock);
        if (auto it = _cache.find(key); it != _cache.end()) return it->second;
    }
    // Read without the lock, so one large image does not hold up every other lookup.
    OVImagePtr image;
    if (auto path = bundle->pathForResource(name, "png")) image = ov::platform::imageWithPNGFile(*path, std::string(name));
    std::lock_guard guard(_lock);
    // The first image stored wins, so every caller holds the same object.
    return _cache.try_emplace(std::move(key), std::move(image)).first->second;
}
