# GoogleTest programs as ctest entries, run through scripts/gtest-entry: an entry where a test
# skipped shows as skipped in ctest's summary, never as passed.
#
# A test that can't run on every machine is named for what it needs, with a word of the list
# below: TEST(Suite, Needs<Word>_WhatItChecks). Its program's entry lists that word in NEEDS;
# the entry <NAME>_needs_<word> then runs the program's tests of that word alone, where they
# show as skipped as one when the machine lacks it, and <NAME> runs the rest.
#   Root     what only root may do: mount a small tmpfs, chattr +i
#   Host     what the Unix side under Wine makes or offers without root: symbolic links, Unix
#            permissions, a drive of the run's prefix
#   Windows  what Windows does and Wine 8 does not: an archive flag that can be cleared
# A word not listed for its program leaves its tests in <NAME>, which then shows as skipped
# where one of them skips; an entry whose filter matches no test fails.
#
# usage: tarvelle_add_gtest(NAME <entry> COMMAND <target or program> [<argument>...]
#                           [FILTER <gtest filter>] [NEEDS <Word>...] [PROPERTIES <property> <value>...])
# FILTER is GoogleTest's (patterns, then "-" and those left out); with NEEDS it may only leave
# tests out.
function(tarvelle_add_gtest)
  cmake_parse_arguments(PARSE_ARGV 0 GT "" "NAME;FILTER" "COMMAND;NEEDS;PROPERTIES")
  list(POP_FRONT GT_COMMAND program)
  if(TARGET ${program})
    set(program ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${program}>)
  endif()
  set(run sh ${CMAKE_SOURCE_DIR}/scripts/gtest-entry ${program} ${GT_COMMAND})

  string(FIND "${GT_FILTER}" "-" dash)
  if(dash EQUAL -1)
    set(chosen "${GT_FILTER}")
    set(left_out "")
  else()
    string(SUBSTRING "${GT_FILTER}" 0 ${dash} chosen)
    math(EXPR dash "${dash} + 1")
    string(SUBSTRING "${GT_FILTER}" ${dash} -1 left_out)
  endif()
  if(chosen STREQUAL "")
    set(chosen "*")
  elseif(GT_NEEDS AND NOT chosen STREQUAL "*")
    message(FATAL_ERROR "tarvelle_add_gtest(${GT_NAME}): with NEEDS, FILTER may only leave tests out")
  endif()

  set(entries ${GT_NAME})
  set(rest_left_out ${left_out})
  foreach(word IN LISTS GT_NEEDS)
    string(TOLOWER ${word} lower)
    set(pattern "*.Needs${word}_*")
    set(filter ${pattern})
    if(NOT left_out STREQUAL "")
      string(APPEND filter "-${left_out}")
    endif()
    add_test(NAME ${GT_NAME}_needs_${lower} COMMAND ${run} --gtest_filter=${filter})
    list(APPEND entries ${GT_NAME}_needs_${lower})
    list(APPEND rest_left_out ${pattern})
  endforeach()
  list(JOIN rest_left_out ":" rest_left_out)
  set(filter ${chosen})
  if(NOT rest_left_out STREQUAL "")
    string(APPEND filter "-${rest_left_out}")
  endif()
  add_test(NAME ${GT_NAME} COMMAND ${run} --gtest_filter=${filter})
  set_tests_properties(${entries} PROPERTIES SKIP_RETURN_CODE 77 ${GT_PROPERTIES})
endfunction()
