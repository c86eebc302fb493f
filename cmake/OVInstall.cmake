#===- cmake/OVInstall.cmake - what cmake --install puts where ---===#
# The tools in bin/, the server program of ovbrowse serve in LIBEXECDIR/ovbrowse; libovhost and libovplatform with their SOVERSION, their headers, a
# pkg-config file and the CMake package OVHost; the plug-in bundle and the artwork
# library in the folders the host looks in (host/OVInstallLayout), which depend on the
# prefix given when installing:
#   /usr, /usr/local   LIBDIR/ovbrowse/PlugIns and LIBDIR/ovbrowse/Frameworks, as the
#                      file-system hierarchy keeps a program's private libraries
#   any other prefix   PREFIX/PlugIns and PREFIX/Frameworks, a tree of its own
# Every installed binary finds the libraries through a RUNPATH relative to itself, so
# either tree may be moved as a whole.
# Two components, the two packages of cmake/OVPackage.cmake: "runtime" (the tools, the
# libraries, the plug-in, their pages, completions and desktop files) and "dev" (headers,
# the link names, the pkg-config files and the CMake package). A rule that names none is
# "dev".
include(CMakePackageConfigHelpers)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME dev)

# The choice is made when installing: `cmake --install --prefix` names the prefix only
# then. OV_INSTALL_ROOT is left for the rules below to read ("\${OV_INSTALL_ROOT}").
set(OV_INSTALL_PRIVATE_FOLDER ovbrowse)
foreach(component runtime dev)
  install(CODE "
  if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr(/local)?/*$\")
    set(OV_INSTALL_ROOT \"${CMAKE_INSTALL_LIBDIR}/${OV_INSTALL_PRIVATE_FOLDER}/\")
  else()
    set(OV_INSTALL_ROOT \"\")
  endif()" COMPONENT ${component})
endforeach()
# Installs FILE, configured with "${OV_INSTALL_ROOT}" left in it, into DESTINATION with
# that text replaced by the root chosen when installing (the package files name it).
function(ov_install_with_root file destination)
  get_filename_component(name ${file} NAME)
  set(resolved ${CMAKE_BINARY_DIR}/install-with-root/${name})
  install(CODE "file(READ [[${file}]] text)
string(REPLACE [[\${OV_INSTALL_ROOT}]] \"\${OV_INSTALL_ROOT}\" text \"\${text}\")
file(WRITE [[${resolved}]] \"\${text}\")")
  install(FILES ${resolved} DESTINATION ${destination})
endfunction()

set(OV_INSTALL_PLUGINSDIR \${OV_INSTALL_ROOT}PlugIns)
set(OV_INSTALL_BUNDLEDIR ${OV_INSTALL_PLUGINSDIR}/OVMBMelvanoPlugin.ovplugin)
set(OV_INSTALL_ACCESSDIR \${OV_INSTALL_ROOT}Frameworks/MelvanoAccess.framework)
set(OV_INSTALL_HEADERDIR ${CMAKE_INSTALL_INCLUDEDIR}/ovhost)
set(OV_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/OVHost)
set(OV_INSTALL_EXAMPLEDIR ${CMAKE_INSTALL_DATADIR}/ovbrowse/examples)

# A 0.N release may change the interface: the soname carries both numbers.
set_target_properties(ovhost ovplatform PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
target_compile_features(ovplatform PUBLIC cxx_std_20)
target_include_directories(ovplatform PUBLIC $<INSTALL_INTERFACE:${OV_INSTALL_HEADERDIR}>)
# The headers as "host/..." and "platform/...", and the umbrella as <ovhost/OVHost.h>.
target_include_directories(ovhost PUBLIC $<INSTALL_INTERFACE:${OV_INSTALL_HEADERDIR}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# A RUNPATH entry for each folder (below the prefix) the target may be installed in.
function(ov_relative_runpath target)
  set(runpath)
  foreach(from ${ARGN})
    file(RELATIVE_PATH up /${from} /${CMAKE_INSTALL_LIBDIR})
    if(up STREQUAL "")
      list(APPEND runpath "$ORIGIN")
    else()
      list(APPEND runpath "$ORIGIN/${up}")
    endif()
  endforeach()
  # The build lays these out as an install does, so it uses the same RUNPATH: no build
  # folder for the loader to search first, and no empty entries, which the loader reads
  # as the current folder (the build's own RUNPATH ended in some, room for the rewrite).
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${runpath}" BUILD_WITH_INSTALL_RPATH ON)
endfunction()
ov_relative_runpath(ovbrowse ${CMAKE_INSTALL_BINDIR})
ov_relative_runpath(ovplist ${CMAKE_INSTALL_BINDIR})
ov_relative_runpath(ovbrowse-serve ${OV_INSTALL_SERVEDIR})
ov_relative_runpath(ovhost ${CMAKE_INSTALL_LIBDIR})
# Both layouts put the bundle and the framework two folders below their root.
ov_relative_runpath(OVMBMelvanoPlugin PlugIns/OVMBMelvanoPlugin.ovplugin
  ${CMAKE_INSTALL_LIBDIR}/${OV_INSTALL_PRIVATE_FOLDER}/PlugIns/OVMBMelvanoPlugin.ovplugin)
foreach(_access MelvanoAccess MelvanoAccessTags)
  ov_relative_runpath(${_access} Frameworks/MelvanoAccess.framework
    ${CMAKE_INSTALL_LIBDIR}/${OV_INSTALL_PRIVATE_FOLDER}/Frameworks/MelvanoAccess.framework)
endforeach()
# The host looks for both folders from its own library.
file(RELATIVE_PATH OV_PREFIX_FROM_LIBDIR /${CMAKE_INSTALL_LIBDIR} /)
target_compile_definitions(ovhost PRIVATE OV_INSTALL_PRIVATE_FOLDER="${OV_INSTALL_PRIVATE_FOLDER}"
  OV_INSTALL_PREFIX_FROM_LIBDIR="${OV_PREFIX_FROM_LIBDIR}")

install(TARGETS ovbrowse ovplist RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
# The program ovbrowse serve becomes, which ovbrowse finds from its own place.
install(TARGETS ovbrowse-serve RUNTIME DESTINATION ${OV_INSTALL_SERVEDIR} COMPONENT runtime)
install(TARGETS ovhost ovplatform EXPORT OVHostTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
# Included as "host/..." and "platform/...", as inside the project: the list and why in
# cmake/OVInstalledHeaders.cmake.
include(${PROJECT_SOURCE_DIR}/cmake/OVInstalledHeaders.cmake)
set(_ov_headers ${OV_INSTALLED_HEADERS})
if(TARGET ovhost-glib)
  list(APPEND _ov_headers ${OV_INSTALLED_GLIB_HEADERS})
endif()
foreach(_header IN LISTS _ov_headers)
  get_filename_component(_folder ${_header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${_header} DESTINATION ${OV_INSTALL_HEADERDIR}/${_folder} COMPONENT dev)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/${OV_INSTALLED_UMBRELLA_HEADER} DESTINATION ${OV_INSTALL_HEADERDIR} COMPONENT dev)
install(TARGETS OVMBMelvanoPlugin LIBRARY DESTINATION ${OV_INSTALL_BUNDLEDIR} COMPONENT runtime)
# Info.plist and Resources/ as the build lays them out; the shared object comes above,
# with its RUNPATH rewritten.
install(DIRECTORY ${OV_PLUGINS_DIR}/OVMBMelvanoPlugin.ovplugin/ DESTINATION ${OV_INSTALL_BUNDLEDIR}
  COMPONENT runtime PATTERN "*.so" EXCLUDE)
install(TARGETS MelvanoAccess MelvanoAccessTags LIBRARY DESTINATION ${OV_INSTALL_ACCESSDIR} COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/examples/Library.xml DESTINATION ${OV_INSTALL_EXAMPLEDIR} COMPONENT runtime)
# The tools' pages (gzipped, as the build writes them) and completions, the page's
# desktop entry and its icons.
install(DIRECTORY ${OV_DOCS_DIR}/man/ DESTINATION ${CMAKE_INSTALL_MANDIR} COMPONENT runtime
  FILES_MATCHING PATTERN "*.1.gz")
install(DIRECTORY ${OV_DOCS_DIR}/bash-completion ${OV_DOCS_DIR}/zsh ${OV_DOCS_DIR}/fish
  DESTINATION ${CMAKE_INSTALL_DATADIR} COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/app/ovbrowse/desktop/ovbrowse.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
install(DIRECTORY ${OV_APP_ICON_SHARE}/icons DESTINATION ${CMAKE_INSTALL_DATADIR} COMPONENT runtime)
# The JSON documents' schemas and their description, for scripts to validate against.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/json/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ovbrowse/json
  COMPONENT runtime FILES_MATCHING PATTERN "*.schema.json")
install(FILES ${PROJECT_SOURCE_DIR}/docs/json.md DESTINATION ${CMAKE_INSTALL_DATADIR}/ovbrowse/json COMPONENT runtime)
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
ov_install_with_root(${CMAKE_BINARY_DIR}/OVHostConfig.cmake ${OV_INSTALL_CMAKEDIR})
install(FILES ${CMAKE_BINARY_DIR}/OVHostConfigVersion.cmake DESTINATION ${OV_INSTALL_CMAKEDIR})

# pkg-config: the prefix is found from the file's own place, as the RUNPATHs are.
file(RELATIVE_PATH OV_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${PROJECT_SOURCE_DIR}/cmake/ovhost.pc.in ${CMAKE_BINARY_DIR}/ovhost.pc @ONLY)
ov_install_with_root(${CMAKE_BINARY_DIR}/ovhost.pc ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The GLib adapter, when it was built: in the same package (OVHost::ovhost-glib) and as
# ovhost-glib.pc.
if(TARGET ovhost-glib)
  set_target_properties(ovhost-glib PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  ov_relative_runpath(ovhost-glib ${CMAKE_INSTALL_LIBDIR})
  # It calls nothing of libc's itself; a shared library names libc all the same (the
  # package checks say so), which --as-needed would leave out.
  target_link_options(ovhost-glib PRIVATE LINKER:--no-as-needed)
  install(TARGETS ovhost-glib EXPORT OVHostTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT runtime NAMELINK_COMPONENT dev)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ovhost-glib.pc.in ${CMAKE_BINARY_DIR}/ovhost-glib.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/ovhost-glib.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

# grl-melvano in Grilo's plug-ins folder, under this prefix.
if(TARGET grlmelvano)
  ov_relative_runpath(grlmelvano ${OV_INSTALL_GRILODIR})
  # The build keeps it in a folder of its own, not where Grilo's folder lies to LIBDIR.
  set_target_properties(grlmelvano PROPERTIES BUILD_WITH_INSTALL_RPATH OFF)
  install(TARGETS grlmelvano LIBRARY DESTINATION ${OV_INSTALL_GRILODIR} COMPONENT runtime)
endif()

# ovbrowse finds the example library beside itself in an installed tree too.
file(RELATIVE_PATH OV_EXAMPLE_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${OV_INSTALL_EXAMPLEDIR}/Library.xml)
target_compile_definitions(ovbrowse_host PRIVATE OV_INSTALLED_EXAMPLE_LIBRARY="${OV_EXAMPLE_FROM_BIN}")
