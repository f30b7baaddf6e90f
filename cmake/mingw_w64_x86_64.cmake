# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (package
# g++-mingw-w64-x86-64-win32): `make windows`, or the preset that names it,
#   cmake --preset windows && cmake --build --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(kodrell_mingw x86_64-w64-mingw32)
# The win32 threads flavour: no winpthread to carry along.
find_program(KODRELL_MINGW_CXX NAMES ${kodrell_mingw}-g++-win32 ${kodrell_mingw}-g++)
if(NOT KODRELL_MINGW_CXX)
  message(FATAL_ERROR "No ${kodrell_mingw}-g++ found; install the Debian package "
    "g++-mingw-w64-x86-64-win32 (bash tools/install_deps.sh does it as root)")
endif()
set(CMAKE_CXX_COMPILER ${KODRELL_MINGW_CXX})

# Headers and libraries of the target only, programs of the host.
set(CMAKE_FIND_ROOT_PATH /usr/${kodrell_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
