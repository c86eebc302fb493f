//===- ContextMenus.h - context menus that open or reveal in the player ---*- C++ -*-===//
//
// A group's menu opens it in the player; a track's opens it there and reveals its file.
// The actions announce themselves (OVWillOpenOrRevealInSourceNotification, sent by the
// plug-in) only when they will do something.
//
// Owns: nothing; menus pass to the caller. Threads: the main thread, as menus are.
//===----------------------------------------------------------------------------===//
#pragma once

#include <string>

#include "host/OVMediaManagerContextMenus.h"
#include "platform/services/Menu.h"
#include "ui/PluginView.h"

namespace ov::ui {

[[nodiscard]] ov::platform::MenuPtr contextMenuForMediaGroup(const PluginView& view, const OVMediaGroupPtr& group);
[[nodiscard]] ov::platform::MenuPtr contextMenuForMediaObject(const PluginView& view, const OVMediaObjectPtr& object,
                                                              const OVMediaGroupPtr& group);
/// "contextMenuOpen" and "contextMenuReveal"; false for any other action.
bool performMenuAction(const PluginView& view, const std::string& action, const ov::platform::MenuItem& sender);

/// Opens what the item represents, a group or a track in its group, by script from the
/// player version that can run it, else through the desktop.
void contextMenuOpen(const PluginView& view, const ov::platform::MenuItem& sender);
void contextMenuReveal(const PluginView& view, const ov::platform::MenuItem& sender);

// The cases of contextMenuOpen.
/// A group without scripting: starts the player.
void launchPlayer(const PluginView& view);
/// A group by script: reveals its playlist.
void revealPlaylist(const PluginView& view, const OVMediaGroup& group);
/// A track without scripting: opens its file in the player.
void openTrackFile(const PluginView& view, const OVMediaObject& object);
/// A track by script: reveals it in its playlist, or in the first other playlist that
/// holds it when its group is the root or has no playlist.
void revealTrack(const PluginView& view, const OVMediaObjectInGroup& selection);

}  // namespace ov::ui
