# Each source folder is a library that sees only its own headers and those of the libraries it
# links. A folder's headers are reached through an include folder of its own in the build tree,
# which holds that folder alone, so an include that points up or sideways is not found.
function(tarvelle_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# The units' headers sit at the top of src/, beside every folder: each is linked on its own.
function(tarvelle_top_headers target)
  set(root ${CMAKE_BINARY_DIR}/include/units)
  file(MAKE_DIRECTORY ${root})
  foreach(header ${ARGN})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${header} ${root}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
