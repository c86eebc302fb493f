#===- cmake/OVInstalledHeaders.cmake - the headers an installed tree carries ---===#
# The one list of installed headers (a -dev package takes its files from here). Paths
# are relative to the project root and are installed under include/ovhost/ as they are
# named here, so that they include each other as inside the project; the umbrella header
# host/OVHost.h goes to include/ovhost/OVHost.h, which embedders include as
# <ovhost/OVHost.h>. The platform's headers are those the host's headers include, and
# nothing more; the host's Linux implementations and internals stay in the project.
# The install test compiles every installed header on its own.
set(OV_INSTALLED_UMBRELLA_HEADER host/OVHost.h)
set(OV_INSTALLED_HEADERS
  host/OVConstants.h
  host/OVFileResolution.h
  host/OVHostExport.h
  host/OVInstallLayout.h
  host/OVLibraryLocation.h
  host/OVLog.h
  host/OVMediaArtworkProvider.h
  host/OVMediaBrowserImageManager.h
  host/OVMediaBrowserUtilities.h
  host/OVMediaGroup.h
  host/OVMediaGroupSearch.h
  host/OVMediaGroupWalk.h
  host/OVMediaManager.h
  host/OVMediaManagerContextMenus.h
  host/OVMediaManagerDescription.h
  host/OVMediaManagerExchange.h
  host/OVMediaObject.h
  host/OVMelvanoMediaManager.h
  host/OVPathWatcher.h
  host/OVPluginHosting.h
  host/OVPluginManager.h
  host/OVText.h
  host/OVVersion.h
  platform/image/Image.h
  platform/plist/PlistBuilder.h
  platform/plist/PlistDocument.h
  platform/plist/PlistNode.h
  platform/plist/PlistValue.h
  platform/services/Bundle.h
  platform/services/Menu.h
  platform/services/Observable.h
  platform/services/Pasteboard.h
  platform/services/Preferences.h
  platform/system/Exception.h
  platform/system/Expected.h
  platform/system/Export.h
  platform/system/RunLoop.h
  platform/system/Timestamp.h
  platform/system/URL.h
)
# With the GLib adapter (OVHost::ovhost-glib).
set(OV_INSTALLED_GLIB_HEADERS host/glib/OVGLibRunLoopSource.h)
