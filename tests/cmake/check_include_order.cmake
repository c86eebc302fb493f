# cmake -DFOLDER=... -P check_include_order.cmake: the include-order check on one fixture
# folder, as platform/system/ is checked.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/OVIncludeOrder.cmake)
ov_forbid_includes(${FOLDER} platform/system/ platform/plist platform/image platform/services
  platform/desktop ${OV_ABOVE_PLATFORM})
message(STATUS "no upward include in ${FOLDER}")
