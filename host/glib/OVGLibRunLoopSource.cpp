//===- OVGLibRunLoopSource.cpp - the main run loop dispatched by GLib ---*- C++ -*-===//
#include "host/glib/OVGLibRunLoopSource.h"

#include <glib-unix.h>

#include "platform/system/RunLoop.h"

namespace {

// Without a descriptor (the system gave no eventfd) the loop is looked at this often.
constexpr guint kFallbackIntervalMs = 10;

gboolean runPending(gpointer) {
    ov::platform::MainRunLoop::standard().runPending();
    return G_SOURCE_CONTINUE;
}

gboolean runPendingOnDescriptor(gint, GIOCondition, gpointer data) { return runPending(data); }

}  // namespace

OVGLibRunLoopSource::OVGLibRunLoopSource(GMainContext* context) {
    auto& loop = ov::platform::MainRunLoop::standard();
    loop.markCurrentThreadAsMain();
    const int descriptor = loop.pollDescriptor();
    if (descriptor >= 0) {
        _source = g_unix_fd_source_new(descriptor, G_IO_IN);
        g_source_set_callback(_source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(runPendingOnDescriptor)),
                              nullptr, nullptr);
    } else {
        _source = g_timeout_source_new(kFallbackIntervalMs);
        g_source_set_callback(_source, runPending, nullptr, nullptr);
    }
    g_source_set_name(_source, "ovhost main run loop");
    g_source_attach(_source, context);
}

OVGLibRunLoopSource::~OVGLibRunLoopSource() {
    g_source_destroy(_source);
    g_source_unref(_source);
}
