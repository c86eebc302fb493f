//===- MelvanoAccessStub.cpp - an artwork library for tests that lacks one entry point ---*- C++ -*-===//
//
// Exports four of the five names; MVAccessCopyArtworkWithURL is missing on purpose.
#include <cstdint>

namespace {
struct Context {
    int references = 1;
};
}  // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t MVAccessContextCreate(void*, void** outContext) {
    if (!outContext) return -1;
    *outContext = new Context;
    return 0;
}

__attribute__((visibility("default"))) void* MVAccessContextRetain(void* context) {
    if (context) ++static_cast<Context*>(context)->references;
    return context;
}

__attribute__((visibility("default"))) void MVAccessContextRelease(void* context) {
    auto* c = static_cast<Context*>(context);
    if (c && --c->references == 0) delete c;
}

__attribute__((visibility("default"))) std::int32_t MVAccessCopyArtwork(void*, std::uint64_t, std::int32_t,
                                                                        void** outData, std::int32_t* outInfo) {
    if (outData) *outData = nullptr;
    if (outInfo) *outInfo = 0;
    return -1;
}
}
