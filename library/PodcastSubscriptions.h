//===- PodcastSubscriptions.h - a podcasts group split into its subscriptions ---*- C++ -*-===//
//
// Owns: the subscription groups pass to the group. Threads: the builder's only.
//===----------------------------------------------------------------------------===//
#pragma once

#include "host/OVMediaGroup.h"
#include "library/LibraryContext.h"

namespace ov::library {

/// Replaces the group's child groups by one folder per album of its episodes (the first
/// episode's album text names it), sorted by name; episodes without an album join none.
void createPodcastSubscriptionGroups(OVMediaGroup& group, const LibraryContext& context);

/// Replaces the group's media objects by those of its child groups, in child order.
void takeMediaObjectsFromChildGroups(OVMediaGroup& group);

}  // namespace ov::library
