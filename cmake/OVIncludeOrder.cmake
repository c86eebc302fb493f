#===- cmake/OVIncludeOrder.cmake - layers include only downward ---===#
# ov_forbid_includes(FOLDER LAYER PREFIX...) stops the configure when a header or source
# file directly in FOLDER includes a project header under any of the PREFIXes (each a
# folder below the project root, such as core or platform/desktop). LAYER names the
# folder in the message. Works in script mode too, so that the check itself is tested.
function(ov_forbid_includes folder layer)
  string(JOIN "|" above ${ARGN})
  file(GLOB files ${folder}/*.h ${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${file} upward REGEX "^#include \"(${above})/")
    if(upward)
      message(FATAL_ERROR "${file} includes a layer above ${layer}: ${upward}")
    endif()
  endforeach()
endfunction()

# What sits above the whole platform layer.
set(OV_ABOVE_PLATFORM host access library core ui app)
