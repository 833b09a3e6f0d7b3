# The layers. Each folder of src/ is a library, "units" stands for the files at the top of src/
# (the windows' units and the start-up) and "res" for the resources' headers. Each layer stands
# on the layers listed for it, and sees its own headers and those of every layer it stands on,
# through them too. This table is the one place the edges are written: the libraries link and
# include by it, and the test "layers" (scripts/check-layers) holds every include of src/ to it.
set(TARVELLE_LAYERS units cli win profile picture sys config)
set(TARVELLE_STANDS_ON_units win profile)
set(TARVELLE_STANDS_ON_cli profile res)
set(TARVELLE_STANDS_ON_win sys config picture res)
set(TARVELLE_STANDS_ON_profile sys config)
set(TARVELLE_STANDS_ON_picture "")
set(TARVELLE_STANDS_ON_sys "")
set(TARVELLE_STANDS_ON_config "")

# What every library of the program is compiled with; the Windows build fills it in.
add_library(tarvelle_flags INTERFACE)

# The table as scripts/check-layers takes it, one "<layer>:<layer>,<layer>..." an argument.
function(tarvelle_layer_arguments out)
  set(arguments "")
  foreach(layer IN LISTS TARVELLE_LAYERS)
    list(JOIN TARVELLE_STANDS_ON_${layer} "," on)
    list(APPEND arguments "${layer}:${on}")
  endforeach()
  set(${out} ${arguments} PARENT_SCOPE)
endfunction()

# The folder under which `layer`'s headers are included, "<layer>/File.h" (the units' as "File.h").
function(tarvelle_layer_root layer out)
  set(${out} ${CMAKE_BINARY_DIR}/layers/${layer} PARENT_SCOPE)
endfunction()

# Makes `target` the library (or program) of `layer`: it sees its own headers and links the
# layers it stands on, each `tarvelle_<layer>`, or `tarvelle_<layer><variant>` where that is a
# library (a build of the layer as on Windows XP, say). Its sources of src/ are compiled through
# links in a folder of the build that holds its layer's files alone, one link a file, so that
# even beside the file being compiled, where a quoted include is looked for first, nothing of
# another layer is found, and an include that climbs ("../win/Dpi.h") finds nothing either.
function(tarvelle_layer target layer)
  cmake_parse_arguments(PARSE_ARGV 2 LAYER "" "VARIANT" "")
  if(NOT layer IN_LIST TARVELLE_LAYERS)
    message(FATAL_ERROR "tarvelle_layer(${target} ${layer}): no such layer in cmake/layers.cmake")
  endif()
  tarvelle_layer_root(${layer} root)
  if(layer STREQUAL "units")
    set(folder ${CMAKE_SOURCE_DIR}/src)
    set(links ${root})
  else()
    set(folder ${CMAKE_SOURCE_DIR}/src/${layer})
    set(links ${root}/${layer})
  endif()
  # A file added to the folder configures the build again, which links it.
  file(GLOB files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${folder}/*)
  file(MAKE_DIRECTORY ${links})
  file(GLOB linked LIST_DIRECTORIES false ${links}/*)
  foreach(link IN LISTS linked)
    get_filename_component(name ${link} NAME)
    if(NOT EXISTS ${folder}/${name})
      file(REMOVE ${link})
    endif()
  endforeach()
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME)
    file(CREATE_LINK ${file} ${links}/${name} SYMBOLIC)
  endforeach()

  get_target_property(sources ${target} SOURCES)
  set(through "")
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    get_filename_component(dir ${path} DIRECTORY)
    get_filename_component(name ${path} NAME)
    if(dir STREQUAL folder AND name MATCHES "\\.cpp$")
      list(APPEND through ${links}/${name})
    else()
      list(APPEND through ${source})
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${through})

  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC tarvelle_flags)
  foreach(under IN LISTS TARVELLE_STANDS_ON_${layer})
    if(under STREQUAL "res")
      target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/res)
    elseif(LAYER_VARIANT AND TARGET tarvelle_${under}${LAYER_VARIANT})
      target_link_libraries(${target} PUBLIC tarvelle_${under}${LAYER_VARIANT})
    else()
      target_link_libraries(${target} PUBLIC tarvelle_${under})
    endif()
  endforeach()
endfunction()
