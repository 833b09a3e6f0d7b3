# Windows build: the program, and (64-bit) the tests that run under Wine.
enable_language(RC)
option(TARVELLE_TESTS "Build the Windows tests" ON)

set(WIN_DEFINITIONS UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
    # Built for Windows XP: anything newer is looked up at run time.
    _WIN32_WINNT=0x0501 WINVER=0x0501 _WIN32_IE=0x0600)
# No link time in the PE header, so two builds of one commit are the same bytes.
set(WIN_LINK_OPTIONS -static -static-libgcc -static-libstdc++
    -Wl,--gc-sections -Wl,--nxcompat -Wl,--dynamicbase -Wl,--no-insert-timestamp)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  list(APPEND WIN_LINK_OPTIONS -Wl,--major-subsystem-version,5 -Wl,--minor-subsystem-version,1
       -Wl,--major-os-version,5 -Wl,--minor-os-version,1 -Wl,--large-address-aware)
  set(TARVELLE_MANIFEST_MACHINE x86)
  # No execution level on purpose: without one Windows keeps file virtualization for a 32-bit
  # process, so what it writes under C:\Windows lands in the per-user view, which is where the
  # legacy 32-bit run-time reads it back.
  set(TARVELLE_MANIFEST_EXECUTION_LEVEL "")
else()
  list(APPEND WIN_LINK_OPTIONS -Wl,--major-subsystem-version,5 -Wl,--minor-subsystem-version,2
       -Wl,--major-os-version,5 -Wl,--minor-os-version,2)
  set(TARVELLE_MANIFEST_MACHINE amd64)
  # 64-bit processes never get file virtualization, so declaring the level loses nothing and
  # keeps Windows from guessing.
  set(TARVELLE_MANIFEST_EXECUTION_LEVEL [=[
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel level="asInvoker" uiAccess="false"/>
      </requestedPrivileges>
    </security>
  </trustInfo>
]=])
endif()
# The manifest carries the version written in res/version.h.
include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)
set(TARVELLE_MANIFEST_VERSION ${TARVELLE_FILE_VERSION})
set(MANIFEST_DIR ${CMAKE_BINARY_DIR}/manifests)
configure_file(res/Tarvelle.manifest.in ${MANIFEST_DIR}/Tarvelle.manifest @ONLY)

target_compile_definitions(tarvelle_flags INTERFACE ${WIN_DEFINITIONS})
# Nor the folders it was built in, wherever a file name reaches the code.
target_compile_options(tarvelle_flags INTERFACE -ffunction-sections -fdata-sections
                       -ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)

# Below both the window layer and the file layer: owners of kernel handles, the look-up of newer
# functions, the platform's exception family.
add_library(tarvelle_sys STATIC src/sys/Exception.cpp)
tarvelle_layer(tarvelle_sys sys)
target_link_libraries(tarvelle_sys PUBLIC kernel32)

# The profile-file accessor and the press that writes through it: all the console companion
# needs, with no window.
set(PROFILE_SOURCES src/profile/IniFiles.cpp src/profile/Press.cpp src/profile/NewText.cpp src/profile/Files.cpp
    src/profile/PressLock.cpp src/profile/Reading.cpp src/profile/Rewrite.cpp src/profile/Durable.cpp src/profile/Configure.cpp)
add_library(tarvelle_profile STATIC ${PROFILE_SOURCES})
tarvelle_layer(tarvelle_profile profile)
target_link_libraries(tarvelle_profile PUBLIC advapi32 kernel32)

# The layer over Win32's windows.
file(GLOB WIN_SOURCES CONFIGURE_DEPENDS src/win/*.cpp)
add_library(tarvelle_win STATIC ${WIN_SOURCES})
tarvelle_layer(tarvelle_win win)
target_link_libraries(tarvelle_win PUBLIC comctl32 gdi32 user32 kernel32)

# The three windows, and the start-up they share with the in-process tests.
add_library(tarvelle_forms STATIC src/Unit1.cpp src/Unit2.cpp src/Unit3.cpp src/Program.cpp)
tarvelle_layer(tarvelle_forms units)

set(TARVELLE_RESOURCES ${CMAKE_SOURCE_DIR}/res/Tarvelle.rc)
file(GLOB RESOURCE_DEPENDS CONFIGURE_DEPENDS res/*.rc res/*.h res/*.bmp res/*.png res/*.ico)
list(APPEND RESOURCE_DEPENDS ${MANIFEST_DIR}/Tarvelle.manifest)
# The script's headers and pictures come from its target's include folders, the manifest from here.
set_source_files_properties(${TARVELLE_RESOURCES} PROPERTIES OBJECT_DEPENDS "${RESOURCE_DEPENDS}"
                            INCLUDE_DIRECTORIES ${MANIFEST_DIR})

add_executable(Tarvelle WIN32 src/Tarvelle.cpp src/RuntimeTrim.cpp ${TARVELLE_RESOURCES})
tarvelle_layer(Tarvelle units)
target_link_libraries(Tarvelle PRIVATE tarvelle_forms)
target_link_options(Tarvelle PRIVATE ${WIN_LINK_OPTIONS} -municode -s)

if(TARVELLE_TESTS)
  # What the Windows test programs share: temporary folders and files byte for byte, and the
  # comparison of texts that says where they part. Its headers are included as "../shared/...".
  add_library(tarvelle_test_shared STATIC tests/shared/TestFiles.cpp tests/shared/Compare.cpp)
  target_compile_definitions(tarvelle_test_shared PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  # The handle owners alone, without the program's oldest-Windows definitions the driver does without.
  tarvelle_layer_root(sys sys_headers)
  target_include_directories(tarvelle_test_shared PRIVATE ${sys_headers})
  target_link_libraries(tarvelle_test_shared PUBLIC gtest kernel32)
  # The layer and the windows, in-process against real controls and real files.
  file(GLOB WIN_TEST_SOURCES CONFIGURE_DEPENDS tests/win/*.cpp)
  add_executable(win_tests ${WIN_TEST_SOURCES} ${TARVELLE_RESOURCES})
  target_link_libraries(win_tests PRIVATE tarvelle_forms tarvelle_test_shared gtest_main)
  target_link_options(win_tests PRIVATE ${WIN_LINK_OPTIONS})
  # Links, immutable folders and a small disk for the writer, made on the Unix side.
  set(UNIX_FILES ${CMAKE_BINARY_DIR}/unix-files)
  add_test(NAME unix_files_make COMMAND sh ${CMAKE_SOURCE_DIR}/tests/win/unix-files make ${UNIX_FILES})
  add_test(NAME unix_files_clear COMMAND sh ${CMAKE_SOURCE_DIR}/tests/win/unix-files clear ${UNIX_FILES})
  set_tests_properties(unix_files_make PROPERTIES FIXTURES_SETUP unix_files)
  set_tests_properties(unix_files_clear PROPERTIES FIXTURES_CLEANUP unix_files)
  # The long run of random actions is left to its own entry.
  tarvelle_add_gtest(NAME win COMMAND win_tests FILTER -Soak.* NEEDS Root Host Windows
                     PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED unix_files
                                ENVIRONMENT "TARVELLE_UNIX_FILES=Z:${UNIX_FILES}")
  # The long run of random actions, alone: its windows would take the focus other tests watch.
  tarvelle_add_gtest(NAME soak COMMAND win_tests FILTER Soak.* PROPERTIES RUN_SERIAL TRUE TIMEOUT 900)
endif()

# The console companion, and the driver that works the real program from outside.
include(cmake/cli.cmake)
if(TARVELLE_TESTS)
  add_subdirectory(tests/e2e)
  add_subdirectory(bench)
endif()
