//===- BundleExports.cpp - the plain symbols the bundle exports ---*- C++ -*-===//
#include "core/BundleExports.h"

#include "core/OVMediaManagerInternal.h"
#include "core/OVMelvanoPlugin.h"

extern "C" {

std::uint64_t HexStringToUInt64(std::uint32_t count, const char* characters) {
    std::uint64_t result = 0;
    std::uint64_t place = 1;
    if (!characters) return 0;
    for (std::uint32_t i = count; i > 0; --i) {
        unsigned char c = static_cast<unsigned char>(characters[i - 1]);
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
        std::uint64_t digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else continue;
        // Unsigned arithmetic wraps: past sixteen digits the place value is 0.
        result += digit * place;
        place *= 16;
    }
    return result;
}

int _doThatOtherThing(void) { return 0; }

const char* const OVBrenix9Staldor31LoadingLockIdentifier = "Brenix9Staldor31LoadingLock";
const double OVMBMelvanoPluginVersionNumber = 252.0;
const unsigned char OVMBMelvanoPluginVersionString[] = "@(#)PROGRAM:OVMBMelvanoPlugin  PROJECT:OVMBPlugins-252\n";

void OVMelvanoPluginCreate(std::shared_ptr<OVMediaManager>* out) {
    if (!out) return;
    // Every manager in the process loads through this plug-in's machinery; installing it
    // again is a no-op.
    OVMediaManager::installLoadMachinery(&OVMediaManagerInternalMachinery());
    *out = OVMelvanoPlugin::create();
}

}  // extern "C"
