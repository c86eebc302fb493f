//===- BundleExports.h - the plain symbols the bundle exports ---*- C++ -*-===//
//
// The bundle is built with hidden visibility: its dynamic symbol table holds exactly the
// names marked OV_BUNDLE_EXPORT, here and in MelvanoAccessSlots.h (the list its test
// compares with).
//
// Owns: nothing. Threads: any (constants and pure functions).
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <memory>

#define OV_BUNDLE_EXPORT __attribute__((visibility("default")))

class OVMediaManager;

extern "C" {
/// Reads count characters as a hexadecimal number, last character least significant;
/// other characters are skipped; wraps modulo 2^64.
OV_BUNDLE_EXPORT std::uint64_t HexStringToUInt64(std::uint32_t count, const char* characters);
OV_BUNDLE_EXPORT int _doThatOtherThing(void);
extern OV_BUNDLE_EXPORT const char* const OVBrenix9Staldor31LoadingLockIdentifier;
extern OV_BUNDLE_EXPORT const double OVMBMelvanoPluginVersionNumber;
extern OV_BUNDLE_EXPORT const unsigned char OVMBMelvanoPluginVersionString[];
/// The principal-class factory named in the bundle's Info.plist.
OV_BUNDLE_EXPORT void OVMelvanoPluginCreate(std::shared_ptr<OVMediaManager>* out);
}
