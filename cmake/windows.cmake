# The Windows build (included from the top CMakeLists.txt when WIN32): the
# game alone and a .zip for users. Self-play, the tests, the sanitizer build
# and the benchmark are POSIX tools and are not part of it; neither are the
# Unix install tree and the Debian package.

if(MINGW)
  # One self-contained program: the C++ runtime linked in, so that it needs
  # only KERNEL32.dll and msvcrt.dll, which every Windows has; stripped.
  target_link_options(kodrell PRIVATE -static -s)
endif()

# The forge's Windows job (preset msvc) also plays the end after the tenth
# turn, through the driver that the native tests use.
option(KODRELL_TEN_TURNS_DRIVER "Build kodrell_ten_turns beside the game" OFF)
if(KODRELL_TEN_TURNS_DRIVER)
  include(${PROJECT_SOURCE_DIR}/tests/common/ten_turns_driver.cmake)
  if(MINGW)
    target_link_options(kodrell_ten_turns PRIVATE -static)
  endif()
endif()

# `make package-windows`: kodrell-<version>-win64.zip, three files at its top.
# The texts are plain text with CR LF line ends and .txt names, which Notepad
# opens with a double-click; README.txt is written for whoever unpacked the
# zip, LICENSE.txt holds the game's licence and those of the runtimes linked
# into the program (cmake/notices.cmake).
install(TARGETS kodrell RUNTIME DESTINATION .)
function(install_windows_text from to)
  file(READ ${from} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/zip/${to} "${text}")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zip/${to} DESTINATION .)
endfunction()
include(${PROJECT_SOURCE_DIR}/cmake/notices.cmake)
kodrell_write_notices(${CMAKE_CURRENT_BINARY_DIR}/notices.txt "${KODRELL_NOTICES_WINDOWS_INTRO}"
  ${KODRELL_NOTICES_WINDOWS})
set(readme ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme})
install_windows_text(${readme} README.txt)
install_windows_text(${CMAKE_CURRENT_BINARY_DIR}/notices.txt LICENSE.txt)

# The package's name and version are the project's (CMakeLists.txt).
set(CPACK_GENERATOR ZIP)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
# Unzipping "kodrell-1.0.0-win64.zip" makes its folder already; no second one.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
