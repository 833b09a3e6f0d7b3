# Native build: tests of the window-free logic, and checks of the built executables.
file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp)
add_executable(unit_tests ${UNIT_TEST_SOURCES})
target_link_libraries(unit_tests PRIVATE tarvelle_config tarvelle_picture gtest_main)
# The pictures tests read the committed renders and their sources.
target_compile_definitions(unit_tests PRIVATE "TARVELLE_RES_DIR=\"${CMAKE_SOURCE_DIR}/res\"")
tarvelle_add_gtest(NAME unit COMMAND unit_tests)
# Every include of src/ within the layers of cmake/layers.cmake; and that check, and the build's
# own refusal of such includes, held to small trees that break them.
tarvelle_layer_arguments(layers)
add_test(NAME layers COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/check-layers ${CMAKE_SOURCE_DIR} ${layers})
add_test(NAME layers_check COMMAND sh ${CMAKE_SOURCE_DIR}/tests/layers/check-layers-test
                                   ${CMAKE_BINARY_DIR}/layers-check ${layers})
set_tests_properties(layers_check PROPERTIES TIMEOUT 300)
# The entries' own runner, held to the runs that could hide a result.
add_test(NAME gtest_entry COMMAND sh ${CMAKE_SOURCE_DIR}/tests/skips/gtest-entry)

# The shipped executables must be PE files of the right machine that need only Windows' DLLs.
set(TARVELLE_BUILD_ROOT ${CMAKE_BINARY_DIR}/.. CACHE PATH "Folder holding x86/ and x64/")
add_test(NAME pe_imports
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-pe ${TARVELLE_BUILD_ROOT})
add_test(NAME fuzz_profile_short COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz --short)
# What reads a killed press's record, searched for inputs that break its checks.
add_executable(record_fuzz tests/fuzz/RecordFuzz.cpp)
target_link_libraries(record_fuzz PRIVATE tarvelle_config)
add_test(NAME fuzz_record_short COMMAND record_fuzz --short)
add_test(NAME pictures COMMAND ${CMAKE_SOURCE_DIR}/tools/make-pictures/make-pictures --check)
# The release zip built twice in clean folders must come out the same bytes.
add_test(NAME dist_reproducible
         COMMAND ${CMAKE_SOURCE_DIR}/tests/dist/reproducible ${TARVELLE_BUILD_ROOT}/reproducible)
set_tests_properties(dist_reproducible PROPERTIES TIMEOUT 1800 SKIP_RETURN_CODE 77)
# make run's prefix: one it makes leaves the program's windows to Wine, one already there is kept.
add_test(NAME run_prefix
         COMMAND ${CMAKE_SOURCE_DIR}/tests/dist/run-prefix ${TARVELLE_BUILD_ROOT}/run-prefix ${TARVELLE_BUILD_ROOT})
set_tests_properties(run_prefix PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77)

# ctest here runs the tests of the builds that TARVELLE_TESTS_BESIDE names too, with one summary
# for all: the test preset "all" names the 64-bit build's.
file(WRITE ${CMAKE_BINARY_DIR}/tests-beside.cmake [=[
set(beside "$ENV{TARVELLE_TESTS_BESIDE}")
foreach(build IN LISTS beside)
  if(NOT EXISTS "${build}/CTestTestfile.cmake")
    message(FATAL_ERROR "no tests in ${build}: build it first (make all)")
  endif()
  subdirs("${build}")
endforeach()
]=])
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/tests-beside.cmake)
