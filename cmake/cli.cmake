# The console companion, Tarvelle-cli.exe, beside Tarvelle.exe; and (64-bit) its tests, which
# run the real executable as a child process and compare it with the window's own writes.
file(GLOB CLI_SOURCES CONFIGURE_DEPENDS src/cli/*.cpp)
set(CLI_RESOURCES ${CMAKE_SOURCE_DIR}/src/cli/Tarvelle-cli.rc)
set_source_files_properties(${CLI_RESOURCES} PROPERTIES OBJECT_DEPENDS
                            "${CMAKE_SOURCE_DIR}/res/version.h;${CMAKE_SOURCE_DIR}/res/version.rc")

add_executable(Tarvelle-cli ${CLI_SOURCES} ${CLI_RESOURCES})
tarvelle_layer(Tarvelle-cli cli)
target_link_options(Tarvelle-cli PRIVATE ${WIN_LINK_OPTIONS} -municode -s)

if(TARVELLE_TESTS)
  # The companion as it runs on Windows XP: none of the functions newer than XP is found
  # (src/sys/Lookup.h), so the press takes the ways it has for their absence.
  list(TRANSFORM PROFILE_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE PROFILE_SOURCES_AS_XP)
  add_library(tarvelle_profile_as_xp STATIC ${PROFILE_SOURCES_AS_XP})
  target_compile_definitions(tarvelle_profile_as_xp PRIVATE TARVELLE_AS_ON_XP)
  tarvelle_layer(tarvelle_profile_as_xp profile)
  target_link_libraries(tarvelle_profile_as_xp PUBLIC advapi32 kernel32)
  add_executable(Tarvelle-cli-as-xp ${CLI_SOURCES} ${CLI_RESOURCES})
  tarvelle_layer(Tarvelle-cli-as-xp cli VARIANT _as_xp)
  target_link_options(Tarvelle-cli-as-xp PRIVATE ${WIN_LINK_OPTIONS} -municode -s)

  file(GLOB CLI_TEST_SOURCES CONFIGURE_DEPENDS tests/cli/*.cpp)
  # The window's resources come along: the tests build the main window in-process.
  add_executable(cli_tests ${CLI_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tests/win/Support.cpp ${TARVELLE_RESOURCES})
  target_include_directories(cli_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/win)
  target_link_libraries(cli_tests PRIVATE tarvelle_forms tarvelle_test_shared gtest_main)
  target_link_options(cli_tests PRIVATE ${WIN_LINK_OPTIONS})
  # Another program, built with the platform's profile functions alone: a saver, or a press by
  # the platform's writer to compare with.
  add_executable(profile-saver ${CMAKE_SOURCE_DIR}/tests/cli/saver/Saver.cpp)
  target_compile_definitions(profile-saver PRIVATE UNICODE _UNICODE)
  target_link_options(profile-saver PRIVATE ${WIN_LINK_OPTIONS} -municode)
  # The tests find the executables beside themselves.
  add_dependencies(cli_tests Tarvelle-cli Tarvelle-cli-as-xp profile-saver)
  # A 1 MB disk to fill, mounted when the run is root; its test is skipped otherwise.
  set(CLI_SMALL_DISK ${CMAKE_BINARY_DIR}/cli-small-disk)
  add_test(NAME cli_small_disk_mount COMMAND sh ${CMAKE_SOURCE_DIR}/tests/shared/small-disk mount ${CLI_SMALL_DISK} mounted)
  add_test(NAME cli_small_disk_unmount COMMAND sh ${CMAKE_SOURCE_DIR}/tests/shared/small-disk unmount ${CLI_SMALL_DISK})
  set_tests_properties(cli_small_disk_mount PROPERTIES FIXTURES_SETUP cli_small_disk)
  set_tests_properties(cli_small_disk_unmount PROPERTIES FIXTURES_CLEANUP cli_small_disk)
  tarvelle_add_gtest(NAME cli COMMAND cli_tests FILTER -Turns.*:OthersSaves.* NEEDS Root Host
                     PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED cli_small_disk
                                ENVIRONMENT "TARVELLE_SMALL_DISK=Z:${CLI_SMALL_DISK}")
  # Presses against another press through another name, a quick saver and holders: long runs.
  tarvelle_add_gtest(NAME cli_turns COMMAND cli_tests FILTER Turns.*-Turns.AHolder* PROPERTIES TIMEOUT 900)
  # The press's tests with the companion as on Windows XP. But links to files by the side files'
  # names: XP has no links to files, and Wine, which does, follows them where the system can't
  # say where a file really is.
  tarvelle_add_gtest(NAME cli_as_xp COMMAND cli_tests
                     FILTER Presses.*:SideFiles.*:CliFailure.*:Readers.*:Turns.TwoPresses*-SideFiles.NeedsHost_LinksAndFolders*
                     PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED cli_small_disk
                                ENVIRONMENT "TARVELLE_SMALL_DISK=Z:${CLI_SMALL_DISK};TARVELLE_CLI=Tarvelle-cli-as-xp.exe")
  # A program saving every 50 ms while presses run every half second, and the same with the
  # platform's writer pressing: some 50 seconds each, with the companion as it is and as on XP.
  # Alone on the machine: its bound is a share of saves refused during the commit's moment, which
  # a machine busy with other tests stretches.
  tarvelle_add_gtest(NAME cli_others_saves COMMAND cli_tests FILTER OthersSaves.* PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
  tarvelle_add_gtest(NAME cli_as_xp_others_saves COMMAND cli_tests FILTER OthersSaves.*
                     PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE ENVIRONMENT TARVELLE_CLI=Tarvelle-cli-as-xp.exe)
  # Skipped where the platform lets writes through into locked bytes (Wine 8), and shown so.
  tarvelle_add_gtest(NAME cli_holders COMMAND cli_tests FILTER Turns.AHolder* PROPERTIES TIMEOUT 300)
  add_test(NAME cli_across_prefixes COMMAND sh ${CMAKE_SOURCE_DIR}/tests/cli/across-prefixes
                                            $<TARGET_FILE:Tarvelle-cli>)
  set_tests_properties(cli_across_prefixes PROPERTIES TIMEOUT 600)
  add_test(NAME cli_durable COMMAND sh ${CMAKE_SOURCE_DIR}/tests/cli/durable $<TARGET_FILE:Tarvelle-cli>)
  set_tests_properties(cli_durable PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
