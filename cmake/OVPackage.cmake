#===- cmake/OVPackage.cmake - the Debian packages, built by `cpack -G DEB` ---===#
# ovbrowse_VERSION_ARCH.deb holds the "runtime" component of cmake/OVInstall.cmake,
# ovbrowse-dev_VERSION_ARCH.deb the "dev" one. Both are installed for the prefix /usr
# under CPack's staging DESTDIR, so that the install rules choose the layout of a system
# prefix (LIBDIR/ovbrowse/PlugIns). Dependencies come from the binaries (dpkg-shlibdeps,
# in dpkg-dev).
set(OV_PACKAGE_CONTACT "ovbrowse developers <maintainers@ovbrowse.example>")

# Each package's copyright and changelog, as Debian keeps them.
set(OV_PACKAGE_DOCS ${CMAKE_BINARY_DIR}/package-docs)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${OV_PACKAGE_DOCS}/changelog @ONLY)
add_custom_command(OUTPUT ${OV_PACKAGE_DOCS}/changelog.gz
  COMMAND gzip -9nkf ${OV_PACKAGE_DOCS}/changelog
  DEPENDS ${OV_PACKAGE_DOCS}/changelog VERBATIM)
add_custom_target(ovbrowse_package_docs ALL DEPENDS ${OV_PACKAGE_DOCS}/changelog.gz)
foreach(pair runtime:ovbrowse dev:ovbrowse-dev)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${OV_PACKAGE_DOCS}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_PACKAGE_NAME ovbrowse)
set(CPACK_PACKAGE_VENDOR "ovbrowse developers")
set(CPACK_PACKAGE_CONTACT ${OV_PACKAGE_CONTACT})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${OV_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ovbrowse)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION sound)
# The libraries the platform opens with their first use, which dpkg-shlibdeps cannot see
# (platform/system/SystemLibrary): D-Bus, content types, JPEG and WebP pictures, MD5.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libsystemd0, libglib2.0-0, libturbojpeg0, libwebp7, libnettle8")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "browse the Melvano music player's library
The tools ovbrowse and ovplist, the media-browser host library libovhost with
the Melvano plug-in and its artwork library, and the Grilo source where it was
built. ovbrowse shows the library's tree, searches it, opens and reveals its
tracks, copies and pastes through the plug-in and serves the library as a page
on 127.0.0.1; ovplist lints, converts and inspects property lists.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME ovbrowse-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)

set(CPACK_COMPONENT_DEV_DESCRIPTION "media-browser host library: development files
The headers of libovhost and libovplatform, the pkg-config files ovhost.pc
(and ovhost-glib.pc where it was built) and the CMake package OVHost, to build
a host that loads the Melvano plug-in.")
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
# The shared libraries in /usr/lib: ldconfig runs through dpkg's trigger, not through
# maintainer scripts (CPack writes those unless the package brings its own).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers
  ${PROJECT_SOURCE_DIR}/cmake/debian/postinst ${PROJECT_SOURCE_DIR}/cmake/debian/postrm)
include(CPack)
