//===- OVHost.h - everything an application that embeds the host includes ---*- C++ -*-===//
//
// Installed as <ovhost/OVHost.h>. Loading a plug-in and getting its tree
// (OVPluginHosting, OVPluginManager), the manager and its optional interfaces
// (OVMediaManager: description(), exchange(), contextMenus(), artwork()), the tree's
// records and walks, the search, the constants, the log, and the main run loop a host
// drives while a load hands work to the main thread. The GLib adapter is a library of
// its own: <ovhost/host/glib/OVGLibRunLoopSource.h>, with OVHost::ovhost-glib.
//
// Owns: nothing. Threads: as each header says.
//===----------------------------------------------------------------------------===//
#pragma once

#include "host/OVConstants.h"
#include "host/OVLog.h"
#include "host/OVMediaArtworkProvider.h"
#include "host/OVMediaBrowserImageManager.h"
#include "host/OVMediaGroup.h"
#include "host/OVMediaGroupSearch.h"
#include "host/OVMediaGroupWalk.h"
#include "host/OVMediaManager.h"
#include "host/OVMediaManagerContextMenus.h"
#include "host/OVMediaManagerDescription.h"
#include "host/OVMediaManagerExchange.h"
#include "host/OVMediaObject.h"
#include "host/OVMelvanoMediaManager.h"
#include "host/OVPathWatcher.h"
#include "host/OVPluginHosting.h"
#include "host/OVPluginManager.h"
#include "host/OVVersion.h"
#include "platform/system/RunLoop.h"
