# 32-bit build of the tests that run on the emulated 32-bit machine against the shipped
# programs: GoogleTest needs the posix thread model, which the shipped build goes without.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)
set(TOOLCHAIN_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
