# Checks that the bundle's shared object exports every name the host and other code look
# up by name. Run as: cmake -DNM=... -DLIBRARY=... -P check_exports.cmake
set(_names
  HexStringToUInt64 _doThatOtherThing OVBrenix9Staldor31LoadingLockIdentifier
  OVMBMelvanoPluginVersionNumber OVMBMelvanoPluginVersionString OVMelvanoPluginCreate
  MVAccessContextCreate MVAccessContextRetain MVAccessContextRelease
  MVAccessCopyArtwork MVAccessCopyArtworkWithURL)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE _symbols RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY} (${_rc})")
endif()
set(_missing)
foreach(_name IN LISTS _names)
  # One line per symbol: address, type, name; a C name carries no mangling.
  if(NOT _symbols MATCHES "(^|\n)[0-9a-f]+ [A-Za-z] ${_name}(\n|$)")
    list(APPEND _missing ${_name})
  endif()
endforeach()
if(_missing)
  message(FATAL_ERROR "not exported by ${LIBRARY}: ${_missing}")
endif()
list(LENGTH _names _count)
message(STATUS "all ${_count} names exported")
