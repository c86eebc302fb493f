//===- TestPlugin.cpp - a tiny plug-in for the registry's tests ---*- C++ -*-===//
#include <memory>

#include "host/OVMelvanoMediaManager.h"
#include "host/OVPluginManager.h"

namespace {

// Says no to canLoadData, so a test can tell that the registry made this very class.
class OVTestPluginManager final : public OVMelvanoMediaManager, public OVMediaManagerPlugin_MustImplement {
public:
    bool canLoadData() override { return false; }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void OVTestPluginCreate(std::shared_ptr<OVMediaManager>* out) {
    if (out) *out = std::make_shared<OVTestPluginManager>();
}

extern "C" __attribute__((visibility("default"))) void OVTestPluginCreateNothing(
    std::shared_ptr<OVMediaManager>* /*out*/) {}
