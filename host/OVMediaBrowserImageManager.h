//===- OVMediaBrowserImageManager.h - named images of bundles ---*- C++ -*-===//
//
// An image NAME of a bundle is its Resources/NAME.png, read and checked once and cached
// (its pixels decoded when first needed): every later request returns the same image
// object, which callers must not change (copy it to give it another size).
//
// Owns: the cache of decoded images. Threads: any; a short lock guards the cache.
//===----------------------------------------------------------------------------===//
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "host/OVHostExport.h"
#include "host/OVMediaObject.h"
#include "platform/services/Bundle.h"

class OV_HOST_EXPORT OVMediaBrowserImageManager {
public:
    [[nodiscard]] static OVMediaBrowserImageManager& sharedInstance();

    /// None when the bundle is none or holds no such image (the miss is cached too).
    [[nodiscard]] OVImagePtr imageNamed(std::string_view name, const std::shared_ptr<ov::platform::Bundle>& bundle);

private:
    std::mutex _lock;
    std::map<std::pair<std::string, std::string>, OVImagePtr, std::less<>> _cache;
};
