//===- GrlMelvanoSource.h - the player's library as a Grilo source ---*- C++ -*-===//
//
// The source hosts the library plug-in through the host's public interface: the plug-in
// loads on its own workers, the host's main run loop is a source of the main context
// Grilo runs in, and operations asked before the first tree wait for it (never blocking
// the application). Browse, search, resolve and media_from_uri answer from the published
// tree, in idle callbacks, so that a cancel between request and answer is honoured.
//
// Owns: the hosted manager's observer, the run-loop source, the private preferences
// folder (removed when the source goes). Threads: Grilo's main context only; the
// manager's announcements reach it through the main context.
//===----------------------------------------------------------------------------===//
#pragma once

#include <grilo.h>

#include <memory>
#include <optional>
#include <string>

#include "host/OVMediaManager.h"
#include "host/glib/OVGLibRunLoopSource.h"

G_BEGIN_DECLS

#define GRL_MELVANO_SOURCE_TYPE (grl_melvano_source_get_type())

struct GrlMelvanoSource;
struct GrlMelvanoSourceClass;

GType grl_melvano_source_get_type(void);

G_END_DECLS

namespace grlmelvano {

inline constexpr const char* kSourceID = "grl-melvano";
inline constexpr const char* kSourceName = "Melvano Library";

/// A source over manager, whose first load has begun; privateFolder (may be empty) is
/// removed and runLoop detached when the source is finalized.
[[nodiscard]] GrlMelvanoSource* newSource(OVMediaManagerPtr manager, std::string privateFolder,
                                          std::unique_ptr<OVGLibRunLoopSource> runLoop);

}  // namespace grlmelvano
