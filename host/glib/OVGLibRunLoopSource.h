//===- OVGLibRunLoopSource.h - the host's main run loop inside a GLib main loop ---*- C++ -*-===//
//
// A GSource on the main run loop's descriptor (MainRunLoop::pollDescriptor): whenever
// work is queued for the main thread (the movie-tree hand-off of a load, a menu's action)
// the context dispatches it and the source runs what is pending, without blocking. The
// thread that iterates the context is the host's main thread: make the source on that
// thread (it marks it as the main thread) and iterate the context as usual; never block
// it waiting for a load, since the load waits for it in turn.
//
// Owns: its reference to the source; the context holds another while attached.
// Threads: made, used and destroyed on the thread that iterates the context.
//===----------------------------------------------------------------------------===//
#pragma once

#include <glib.h>

class OVGLibRunLoopSource {
public:
    /// Attaches to context (nullptr: the global default context) and makes the calling
    /// thread the main thread.
    explicit OVGLibRunLoopSource(GMainContext* context = nullptr);
    /// Detaches the source; work queued later waits for another driver of the loop.
    ~OVGLibRunLoopSource();
    OVGLibRunLoopSource(const OVGLibRunLoopSource&) = delete;
    OVGLibRunLoopSource& operator=(const OVGLibRunLoopSource&) = delete;

    [[nodiscard]] GSource* source() const noexcept { return _source; }

private:
    GSource* _source = nullptr;
};
