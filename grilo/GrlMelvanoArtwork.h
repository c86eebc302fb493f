//===- GrlMelvanoArtwork.h - a track's picture as a file Grilo can hand on ---*- C++ -*-===//
//
// A track's artwork, or a video's freedesktop thumbnail, is written once as PNG to
// $XDG_CACHE_HOME/ovbrowse/artwork/ (named by the track's persistent ID, else its ID)
// and given as a file URI under GRL_METADATA_KEY_THUMBNAIL; a picture written before is
// handed on without being made again.
//
// Owns: nothing. Threads: Grilo's main context.
//===----------------------------------------------------------------------------===//
#pragma once

#include <grilo.h>

#include "host/OVMediaArtworkProvider.h"
#include "host/OVMediaObject.h"

namespace grlmelvano {

/// Sets the thumbnail of media when the object has a picture; nothing otherwise.
void fillThumbnail(GrlMedia* media, const OVMediaObject& object, OVMediaArtworkProvider* artwork);

}  // namespace grlmelvano
