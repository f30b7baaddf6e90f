# The browser build (doc/web.md): the unchanged game compiled by emscripten,
# with the terminal page, into ${CMAKE_BINARY_DIR}/web. Target `web`
# (`make web`); built by default only with BUILD_TESTING and KODRELL_TEST_WEB,
# whose browser and node tests (tests/web) need it. Needs emcc and npm
# (tools/install-deps.sh web).

find_program(KODRELL_EMCC emcc)
find_program(KODRELL_NPM npm)
find_program(KODRELL_NODE node)

set(KODRELL_WEB_SITE ${CMAKE_BINARY_DIR}/web)
# npm packages (web/package-lock.json, installed with `npm ci`) live in the
# build tree, not in the sources.
set(KODRELL_WEB_NPM ${CMAKE_BINARY_DIR}/web-npm)
set(web_src ${PROJECT_SOURCE_DIR}/web)

if(NOT KODRELL_EMCC OR NOT KODRELL_NPM)
  add_custom_target(web
    COMMAND ${CMAKE_COMMAND} -E echo "The browser build needs emcc and npm; run: bash tools/install-deps.sh web"
    COMMAND ${CMAKE_COMMAND} -E false)
  if(BUILD_TESTING AND KODRELL_TEST_WEB)
    message(WARNING "The browser build and its tests (make web, make test-web) need emcc and "
                    "npm; they are left out. Run: bash tools/install-deps.sh web browsers")
  endif()
  return()
endif()

set(npm_stamp ${KODRELL_WEB_NPM}/node_modules/.package-lock.json)
add_custom_command(OUTPUT ${npm_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KODRELL_WEB_NPM}
  COMMAND ${CMAKE_COMMAND} -E copy ${web_src}/package.json ${web_src}/package-lock.json
          ${KODRELL_WEB_NPM}
  COMMAND ${KODRELL_NPM} ci --no-audit --no-fund --loglevel=error --prefix ${KODRELL_WEB_NPM}
  COMMAND ${CMAKE_COMMAND} -E touch ${npm_stamp}
  DEPENDS ${web_src}/package.json ${web_src}/package-lock.json
  COMMENT "npm ci: xterm.js, xterm-pty, playwright-core"
  VERBATIM)

# One build for the page's worker and for node (the node transcript tests):
# synchronous compilation (allowed in a worker, and node gets the whole
# input at the start), and the runtime ends at exit, so the page learns
# that the game ended and with which status.
set(KODRELL_WEB_FLAGS -std=c++17 -O2 -Wall -Wextra -Wpedantic
  -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0 -sENVIRONMENT=web,worker,node)
if(KODRELL_WARNINGS_AS_ERRORS)
  list(APPEND KODRELL_WEB_FLAGS -Werror)
endif()
add_custom_command(OUTPUT ${KODRELL_WEB_SITE}/kodrell.js ${KODRELL_WEB_SITE}/kodrell.wasm
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KODRELL_WEB_SITE}
  # Debian's emcc runs its JavaScript tools with the node on PATH, which
  # must find Debian's node modules (acorn) there.
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
          ${KODRELL_EMCC} ${KODRELL_WEB_FLAGS} ${PROJECT_SOURCE_DIR}/src/main.cpp
          -o ${KODRELL_WEB_SITE}/kodrell.js
  DEPENDS ${PROJECT_SOURCE_DIR}/src/main.cpp ${PROJECT_SOURCE_DIR}/src/class_Kodrellv2.h
          ${web_src}/web.cmake
  COMMENT "emcc: kodrell.js and kodrell.wasm"
  VERBATIM)

# The page's own files, and the terminal's from npm, side by side.
set(site_files ${KODRELL_WEB_SITE}/kodrell.js ${KODRELL_WEB_SITE}/kodrell.wasm)
foreach(file index.html page.js worker.js kodrell.css)
  add_custom_command(OUTPUT ${KODRELL_WEB_SITE}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${web_src}/${file} ${KODRELL_WEB_SITE}/${file}
    DEPENDS ${web_src}/${file} VERBATIM)
  list(APPEND site_files ${KODRELL_WEB_SITE}/${file})
endforeach()
foreach(pair
    "@xterm/xterm/lib/xterm.js|xterm.js"
    "@xterm/xterm/css/xterm.css|xterm.css"
    "xterm-pty/index.js|xterm-pty.js"
    "xterm-pty/workerTools.js|workerTools.js")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  add_custom_command(OUTPUT ${KODRELL_WEB_SITE}/${to}
    COMMAND ${CMAKE_COMMAND} -E copy ${KODRELL_WEB_NPM}/node_modules/${from}
            ${KODRELL_WEB_SITE}/${to}
    DEPENDS ${npm_stamp} VERBATIM)
  list(APPEND site_files ${KODRELL_WEB_SITE}/${to})
endforeach()

if(BUILD_TESTING AND KODRELL_TEST_WEB)
  add_custom_target(web ALL DEPENDS ${site_files})
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/web ${CMAKE_BINARY_DIR}/tests/web)
else()
  add_custom_target(web DEPENDS ${site_files})
endif()
