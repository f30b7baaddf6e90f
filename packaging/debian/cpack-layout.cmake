# Runs inside CPack after the staging install, before the Debian package is
# made: the layout that Debian's policy asks of a game.
#  - the game goes to /usr/games, where Debian keeps games (a plain
#    `cmake --install` keeps it in bin/);
#  - manual pages and the changelog are gzipped; -n leaves out name and time,
#    so the package stays reproducible.
file(GLOB_RECURSE files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS files)
  if(file MATCHES "/share/man/man[1-9]/[^/]+\\.[1-9]$" OR file MATCHES "/share/doc/[^/]+/changelog$")
    execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip failed on ${file}")
    endif()
  elseif(file MATCHES "^(.*)/bin/kodrell$")
    file(MAKE_DIRECTORY "${CMAKE_MATCH_1}/games")
    file(RENAME "${file}" "${CMAKE_MATCH_1}/games/kodrell")
    file(GLOB left "${CMAKE_MATCH_1}/bin/*")
    if(NOT left)
      file(REMOVE_RECURSE "${CMAKE_MATCH_1}/bin")
    endif()
  endif()
endforeach()
