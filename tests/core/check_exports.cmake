# Checks that the bundle's shared object exports exactly its export list: the names the
# host and other code look up by name, each with C linkage, and nothing else.
# Run as: cmake -DNM=... -DLIBRARY=... -P check_exports.cmake
set(bundle_export_list
  # Published by the plug-in.
  HexStringToUInt64 _doThatOtherThing OVBrenix9Staldor31LoadingLockIdentifier
  OVMBMelvanoPluginVersionNumber OVMBMelvanoPluginVersionString
  # The artwork library's entry points, in process-wide slots.
  MVAccessContextCreate MVAccessContextRetain MVAccessContextRelease
  MVAccessCopyArtwork MVAccessCopyArtworkWithURL
  # The principal-class factory the host finds through Info.plist.
  OVMelvanoPluginCreate)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE _symbols RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY} (${_rc})")
endif()
# One line per symbol: address, type, name; a C name carries no mangling.
string(REGEX MATCHALL "[^\n]+" _lines "${_symbols}")
set(_exported)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^[0-9a-f]+ [A-Za-z] ([^ ]+)$")
    set(_name ${CMAKE_MATCH_1})
    # AddressSanitizer adds an ODR indicator (__odr_asan.NAME) for each exported global.
    if(NOT _name MATCHES "^__odr_asan\\.")
      list(APPEND _exported ${_name})
    endif()
  endif()
endforeach()
set(_missing ${bundle_export_list})
list(REMOVE_ITEM _missing ${_exported})
set(_extra ${_exported})
list(REMOVE_ITEM _extra ${bundle_export_list})
if(_missing OR _extra)
  message(FATAL_ERROR "${LIBRARY} does not export exactly its export list:\n"
    "  missing: ${_missing}\n  not in the list: ${_extra}")
endif()
list(LENGTH bundle_export_list _count)
message(STATUS "exactly the ${_count} names of the export list exported")
