# The version, read from res/version.h, where it is written once. Included by the build, which
# puts it into the manifests; run as `cmake -P cmake/version.cmake` it prints the product
# version (MAJOR.MINOR), which names the release zip.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../res/version.h TARVELLE_VERSION_LINES
     REGEX "^#define TARVELLE_VERSION_[A-Z]+ +[0-9]+")
set(TARVELLE_VERSION_PARTS "")
foreach(part MAJOR MINOR REVISION BUILD)
  if(NOT TARVELLE_VERSION_LINES MATCHES "TARVELLE_VERSION_${part} +([0-9]+)")
    message(FATAL_ERROR "res/version.h has no TARVELLE_VERSION_${part}")
  endif()
  list(APPEND TARVELLE_VERSION_PARTS ${CMAKE_MATCH_1})
endforeach()
list(SUBLIST TARVELLE_VERSION_PARTS 0 2 TARVELLE_PRODUCT_VERSION)
list(JOIN TARVELLE_PRODUCT_VERSION "." TARVELLE_PRODUCT_VERSION)
list(JOIN TARVELLE_VERSION_PARTS "." TARVELLE_FILE_VERSION)

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${TARVELLE_PRODUCT_VERSION})
else()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../res/version.h)
endif()
