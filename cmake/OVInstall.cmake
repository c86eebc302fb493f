#===- cmake/OVInstall.cmake - what cmake --install puts where ---===#
# The tools in bin/; the plug-in bundle in the plug-ins folder the host looks in
# (bin/../PlugIns, OVPluginManager::defaultPluginsFolder); libovhost and libovplatform
# with their SOVERSION, their headers, a pkg-config file and the CMake package OVHost.
# Every installed binary finds the libraries through a RUNPATH relative to itself, so
# the installed tree may be moved as a whole.
include(CMakePackageConfigHelpers)

set(OV_INSTALL_PLUGINSDIR PlugIns)
set(OV_INSTALL_BUNDLEDIR ${OV_INSTALL_PLUGINSDIR}/OVMBMelvanoPlugin.ovplugin)
set(OV_INSTALL_HEADERDIR ${CMAKE_INSTALL_INCLUDEDIR}/ovhost)
set(OV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/OVHost)
set(OV_INSTALL_EXAMPLEDIR ${CMAKE_INSTALL_DATADIR}/ovbrowse/examples)

# A 0.N release may change the interface: the soname carries both numbers.
set_target_properties(ovhost ovplatform PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
target_compile_features(ovplatform PUBLIC cxx_std_20)
target_include_directories(ovplatform PUBLIC $<INSTALL_INTERFACE:${OV_INSTALL_HEADERDIR}>)
target_include_directories(ovhost PUBLIC $<INSTALL_INTERFACE:${OV_INSTALL_HEADERDIR}>)

function(ov_relative_runpath target from)
  file(RELATIVE_PATH up /${from} /${CMAKE_INSTALL_LIBDIR})
  if(up STREQUAL "")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  else()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${up}")
  endif()
endfunction()
ov_relative_runpath(ovbrowse ${CMAKE_INSTALL_BINDIR})
ov_relative_runpath(ovplist ${CMAKE_INSTALL_BINDIR})
ov_relative_runpath(ovhost ${CMAKE_INSTALL_LIBDIR})
ov_relative_runpath(OVMBMelvanoPlugin ${OV_INSTALL_BUNDLEDIR})

install(TARGETS ovbrowse ovplist RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ovhost ovplatform EXPORT OVHostTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# Included as "host/..." and "platform/...", as inside the project.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host ${PROJECT_SOURCE_DIR}/platform
  DESTINATION ${OV_INSTALL_HEADERDIR} FILES_MATCHING PATTERN "*.h" PATTERN "*Internal.h" EXCLUDE)
install(TARGETS OVMBMelvanoPlugin LIBRARY DESTINATION ${OV_INSTALL_BUNDLEDIR})
# Info.plist and Resources/ as the build lays them out; the shared object comes above,
# with its RUNPATH rewritten.
install(DIRECTORY ${OV_PLUGINS_DIR}/OVMBMelvanoPlugin.ovplugin/ DESTINATION ${OV_INSTALL_BUNDLEDIR}
  PATTERN "*.so" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/examples/Library.xml DESTINATION ${OV_INSTALL_EXAMPLEDIR})
# The minimal host as source, to build against the installed package.
install(FILES ${PROJECT_SOURCE_DIR}/examples/embed/main.cpp ${PROJECT_SOURCE_DIR}/examples/embed/CMakeLists.txt
  DESTINATION ${OV_INSTALL_EXAMPLEDIR}/embed)

install(EXPORT OVHostTargets NAMESPACE OVHost:: DESTINATION ${OV_INSTALL_CMAKEDIR})
if(TARGET ovhost-glib)
  set(OV_PACKAGE_HAS_GLIB 1)
else()
  set(OV_PACKAGE_HAS_GLIB 0)
endif()
# Hosts find the plug-ins where the bundle is installed: OVHost_PLUGINS_DIR, pluginsdir.
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/OVHostConfig.cmake.in
  ${CMAKE_BINARY_DIR}/OVHostConfig.cmake INSTALL_DESTINATION ${OV_INSTALL_CMAKEDIR}
  PATH_VARS OV_INSTALL_PLUGINSDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/OVHostConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/OVHostConfig.cmake ${CMAKE_BINARY_DIR}/OVHostConfigVersion.cmake
  DESTINATION ${OV_INSTALL_CMAKEDIR})

# pkg-config: the prefix is found from the file's own place, as the RUNPATHs are.
file(RELATIVE_PATH OV_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${PROJECT_SOURCE_DIR}/cmake/ovhost.pc.in ${CMAKE_BINARY_DIR}/ovhost.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/ovhost.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The GLib adapter, when it was built: in the same package (OVHost::ovhost-glib) and as
# ovhost-glib.pc.
if(TARGET ovhost-glib)
  set_target_properties(ovhost-glib PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  ov_relative_runpath(ovhost-glib ${CMAKE_INSTALL_LIBDIR})
  install(TARGETS ovhost-glib EXPORT OVHostTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ovhost-glib.pc.in ${CMAKE_BINARY_DIR}/ovhost-glib.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/ovhost-glib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

# grl-melvano in Grilo's plug-ins folder, under this prefix.
if(TARGET grlmelvano)
  ov_relative_runpath(grlmelvano ${OV_INSTALL_GRILODIR})
  install(TARGETS grlmelvano LIBRARY DESTINATION ${OV_INSTALL_GRILODIR})
endif()

# ovbrowse finds the example library beside itself in an installed tree too.
file(RELATIVE_PATH OV_EXAMPLE_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${OV_INSTALL_EXAMPLEDIR}/Library.xml)
target_compile_definitions(ovbrowse PRIVATE OV_INSTALLED_EXAMPLE_LIBRARY="${OV_EXAMPLE_FROM_BIN}")
