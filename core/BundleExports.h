//===- BundleExports.h - the plain symbols the bundle exports ---*- C++ -*-===//
//
// Owns: nothing. Threads: any (constants and pure functions).
//===----------------------------------------------------------------------------===//
#pragma once

#include <cstdint>
#include <memory>

class OVMediaManager;

extern "C" {
/// Reads count characters as a hexadecimal number, last character least significant;
/// other characters are skipped; wraps modulo 2^64.
std::uint64_t HexStringToUInt64(std::uint32_t count, const char* characters);
int _doThatOtherThing(void);
extern const char* const OVBrenix9Staldor31LoadingLockIdentifier;
extern const double OVMBMelvanoPluginVersionNumber;
extern const unsigned char OVMBMelvanoPluginVersionString[];
/// The principal-class factory named in the bundle's Info.plist.
void OVMelvanoPluginCreate(std::shared_ptr<OVMediaManager>* out);
}
