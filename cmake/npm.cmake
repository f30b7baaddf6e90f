# npm for the builds that install packages from a lock: the browser tests'
# drivers (tests/web) and the workflow lint's (tests/).
find_program(KODRELL_NPM npm)

# kodrell_npm_ci(STAMP_VAR FROM PREFIX WHAT): `npm ci` of FROM's package.json
# and package-lock.json into PREFIX/node_modules; STAMP_VAR names the file
# that stands for it. No package's install script runs, so nothing (no
# browser, no driver) is downloaded beyond the packages themselves.
function(kodrell_npm_ci stamp_var from prefix what)
  set(stamp ${prefix}/node_modules/.package-lock.json)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${prefix}
    COMMAND ${CMAKE_COMMAND} -E copy ${from}/package.json ${from}/package-lock.json ${prefix}
    COMMAND ${KODRELL_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
            --prefix ${prefix}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${from}/package.json ${from}/package-lock.json
    COMMENT "npm ci: ${what}"
    VERBATIM)
  set(${stamp_var} ${stamp} PARENT_SCOPE)
endfunction()
