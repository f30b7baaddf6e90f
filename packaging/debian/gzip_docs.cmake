# Runs inside CPack after the staging install, before the Debian package is
# made: manual pages and the changelog gzipped, as Debian's policy asks; -n
# leaves out name and time, so the package stays reproducible. (The game is
# installed in games/ by the build itself: CMAKE_INSTALL_BINDIR, preset
# `release`.)
file(GLOB_RECURSE files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS files)
  if(file MATCHES "/share/man/man[1-9]/[^/]+\\.[1-9]$" OR file MATCHES "/share/doc/[^/]+/changelog$")
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip failed on ${file}")
    endif()
  endif()
endforeach()
