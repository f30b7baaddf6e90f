# The browser build (doc/web.md): the unchanged game compiled by emscripten
# and inlined with its page into one file, kodrell.html at the top
# of the build folder (build/web/ for `make web`), and beside it the web app:
# the same page as index.html, its manifest, icons and service worker.
# Targets `web` (the page and the app), `package-web` (the app in
# kodrell-<version>-web.zip) and `web_node` (the game for node). Built by
# default only with BUILD_TESTING and KODRELL_TEST_WEB, whose tests
# (tests/web) need them. Needs emcc and rsvg-convert (tools/install_deps.sh
# web); the tests also need npm, for their drivers.

find_program(KODRELL_EMCC emcc)
include(${CMAKE_CURRENT_LIST_DIR}/npm.cmake)
find_program(KODRELL_NODE node)
find_program(KODRELL_RSVG_CONVERT rsvg-convert)
# tools/inline.py and tools/worker.py need only the standard library.
find_program(KODRELL_WEB_PYTHON NAMES python3 python)

set(KODRELL_WEB_SITE ${CMAKE_BINARY_DIR})
set(KODRELL_WEB_PAGE ${KODRELL_WEB_SITE}/kodrell.html)
# The same game built for node, which the transcript tests run
# (tests/web/node_game.cjs).
set(KODRELL_WEB_NODE_GAME ${CMAKE_BINARY_DIR}/web-node/kodrell.js)
set(KODRELL_WEB_SRC ${PROJECT_SOURCE_DIR}/web)
# The scripts that write the page in one file and its service worker.
set(KODRELL_WEB_INLINE ${PROJECT_SOURCE_DIR}/tools/inline.py)
set(KODRELL_WEB_WORKER_SCRIPT ${PROJECT_SOURCE_DIR}/tools/worker.py)
set(web_parts ${CMAKE_BINARY_DIR}/web-parts)

if(NOT KODRELL_EMCC OR NOT KODRELL_WEB_PYTHON OR NOT KODRELL_RSVG_CONVERT OR
   (BUILD_TESTING AND KODRELL_TEST_WEB AND NOT KODRELL_NPM))
  foreach(target web package-web)
    add_custom_target(${target}
      COMMAND ${CMAKE_COMMAND} -E echo "The browser build needs emcc and rsvg-convert (its tests npm too); run: bash tools/install_deps.sh web"
      COMMAND ${CMAKE_COMMAND} -E false)
  endforeach()
  if(BUILD_TESTING AND KODRELL_TEST_WEB)
    message(WARNING "The browser build and its tests (make web, make test-web) need emcc, "
                    "npm and rsvg-convert; they are left out. Run: bash tools/install_deps.sh web chromium browsers")
  endif()
  return()
endif()


# The game's flags, shared by the page, the node build and the test page.
# Compiling: the project's standard and warnings (kodrell_flags), at -Oz.
set(KODRELL_WEB_COMPILE_FLAGS -std=c++${CMAKE_CXX_STANDARD} -Oz
  "$<TARGET_PROPERTY:kodrell_flags,INTERFACE_COMPILE_OPTIONS>")
# Linking: one JavaScript file with the wasm inside, no file system; the
# terminal and the clock are web/kodrell_io.js's. A read waits through
# Asyncify, with only the functions between main() and the read instrumented
# (web/asyncify_only.txt, one wasm function name a line: the names at -Oz,
# seen in a --profiling-funcs build's stacks at each kind of wait; libc++'s
# __stdinbuf::uflow, which only passes the call on, needs no entry). A name
# missing there makes a wait fail on the page, which the browser tests
# exercise: the feedback prompt, the closing wait, the wait after the tenth
# turn. The runtime ends at exit, so the page learns the game's status.
set(KODRELL_WEB_LINK_FLAGS -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['wasi_snapshot_preview1.fd_read']"
  -sASYNCIFY_ONLY=@${KODRELL_WEB_SRC}/asyncify_only.txt
  -sSINGLE_FILE -sFILESYSTEM=0 -sEXIT_RUNTIME=1 -sMODULARIZE -sEXPORT_NAME=KodrellGame
  -sEXPORTED_FUNCTIONS=_main,_fflush --js-library ${KODRELL_WEB_SRC}/kodrell_io.js)
set(KODRELL_WEB_FLAG_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/web.cmake ${KODRELL_WEB_SRC}/asyncify_only.txt
  ${KODRELL_WEB_SRC}/kodrell_io.js)
# Debian's emcc runs its JavaScript tools with the node on PATH, which must
# find Debian's node modules (acorn) there.
set(KODRELL_EMCC_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${KODRELL_EMCC})

foreach(environment web node)
  if(environment STREQUAL web)
    set(out ${web_parts}/kodrell-game.js)
  else()
    set(out ${KODRELL_WEB_NODE_GAME})
  endif()
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${KODRELL_EMCC_COMMAND} ${KODRELL_WEB_COMPILE_FLAGS} ${KODRELL_WEB_LINK_FLAGS}
            -sENVIRONMENT=${environment} ${PROJECT_SOURCE_DIR}/src/main.cpp -o ${out}
    DEPENDS ${PROJECT_SOURCE_DIR}/src/main.cpp ${PROJECT_SOURCE_DIR}/src/class_Kodrellv2.h
            ${KODRELL_WEB_FLAG_DEPENDS}
    COMMENT "emcc: the game for ${environment}"
    COMMAND_EXPAND_LISTS VERBATIM)
endforeach()

# The licence notices of the game and of what is compiled into it
# (cmake/notices.cmake): in the page and as the web zip's LICENSE.txt.
set(KODRELL_WEB_NOTICES ${CMAKE_BINARY_DIR}/web-notices/LICENSE.txt)
kodrell_write_notices(${KODRELL_WEB_NOTICES} "${KODRELL_NOTICES_WEB_INTRO}" ${KODRELL_NOTICES_WEB})

# The page's files by the names web/index.html gives them, for tools/inline.py.
set(KODRELL_WEB_PAGE_FILES
  kodrell.css=${KODRELL_WEB_SRC}/kodrell.css
  aids.js=${KODRELL_WEB_SRC}/aids.js
  page.js=${KODRELL_WEB_SRC}/page.js
  notices.txt=${KODRELL_WEB_NOTICES})
set(KODRELL_WEB_PAGE_DEPENDS ${KODRELL_WEB_SRC}/index.html ${KODRELL_WEB_INLINE}
  ${KODRELL_WEB_SRC}/kodrell.css ${KODRELL_WEB_SRC}/aids.js ${KODRELL_WEB_SRC}/page.js ${KODRELL_WEB_NOTICES})
add_custom_command(OUTPUT ${KODRELL_WEB_PAGE}
  COMMAND ${KODRELL_WEB_PYTHON} ${KODRELL_WEB_INLINE} ${KODRELL_WEB_SRC}/index.html ${KODRELL_WEB_PAGE}
          ${KODRELL_WEB_PAGE_FILES} kodrell-game.js=${web_parts}/kodrell-game.js
  DEPENDS ${KODRELL_WEB_PAGE_DEPENDS} ${web_parts}/kodrell-game.js
  COMMENT "The page in one file: ${KODRELL_WEB_PAGE}"
  VERBATIM)

# The web app beside the page (doc/web.md): the page again as index.html
# (the manifest's start page), the manifest, the icons drawn from
# web/icon.svg by rsvg-convert (the maskable and the Apple touch icon as a
# full square, web/icon_square.css), and the service worker that keeps them
# all offline (tools/worker.py names its cache after the release and their
# bytes).
set(KODRELL_WEB_APP_INDEX ${KODRELL_WEB_SITE}/index.html)
set(KODRELL_WEB_ICONS)
foreach(icon icon-192.png:192:plate icon-512.png:512:plate icon-maskable-512.png:512:square
             apple-touch-icon.png:180:square)
  string(REPLACE ":" ";" icon ${icon})
  list(GET icon 0 name)
  list(GET icon 1 size)
  list(GET icon 2 shape)
  set(style)
  if(shape STREQUAL square)
    set(style --stylesheet ${KODRELL_WEB_SRC}/icon_square.css)
  endif()
  add_custom_command(OUTPUT ${KODRELL_WEB_SITE}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KODRELL_WEB_SITE}
    COMMAND ${KODRELL_RSVG_CONVERT} ${style} -w ${size} -h ${size} ${KODRELL_WEB_SRC}/icon.svg
            -o ${KODRELL_WEB_SITE}/${name}
    DEPENDS ${KODRELL_WEB_SRC}/icon.svg ${KODRELL_WEB_SRC}/icon_square.css
    COMMENT "The icon at ${size} px: ${name}"
    VERBATIM)
  list(APPEND KODRELL_WEB_ICONS ${name})
endforeach()
# The app's files beside index.html, which the worker keeps.
set(KODRELL_WEB_APP_FILES kodrell.webmanifest icon.svg ${KODRELL_WEB_ICONS})
add_custom_command(OUTPUT ${KODRELL_WEB_APP_INDEX} ${KODRELL_WEB_SITE}/kodrell.webmanifest
                          ${KODRELL_WEB_SITE}/icon.svg
  COMMAND ${CMAKE_COMMAND} -E copy ${KODRELL_WEB_PAGE} ${KODRELL_WEB_APP_INDEX}
  COMMAND ${CMAKE_COMMAND} -E copy ${KODRELL_WEB_SRC}/kodrell.webmanifest ${KODRELL_WEB_SRC}/icon.svg
          ${KODRELL_WEB_SITE}
  DEPENDS ${KODRELL_WEB_PAGE} ${KODRELL_WEB_SRC}/kodrell.webmanifest ${KODRELL_WEB_SRC}/icon.svg
  COMMENT "The web app's page (index.html), manifest and SVG icon"
  VERBATIM)
list(TRANSFORM KODRELL_WEB_APP_FILES PREPEND ${KODRELL_WEB_SITE}/ OUTPUT_VARIABLE app_paths)
set(KODRELL_WEB_WORKER ${KODRELL_WEB_SITE}/sw.js)
add_custom_command(OUTPUT ${KODRELL_WEB_WORKER}
  COMMAND ${KODRELL_WEB_PYTHON} ${KODRELL_WEB_WORKER_SCRIPT} ${KODRELL_WEB_SRC}/sw.js
          ${KODRELL_WEB_WORKER} ${PROJECT_VERSION} ${KODRELL_WEB_SITE} ${KODRELL_WEB_APP_FILES}
  DEPENDS ${KODRELL_WEB_SRC}/sw.js ${KODRELL_WEB_WORKER_SCRIPT} ${KODRELL_WEB_APP_INDEX} ${app_paths}
  COMMENT "The web app's service worker: ${KODRELL_WEB_WORKER}"
  VERBATIM)
set(KODRELL_WEB_APP index.html sw.js ${KODRELL_WEB_APP_FILES})

# `make package-web`: the app (index.html at the top, the form static game
# hosts take, and the files beside it) in a .zip, with the licences
# (LICENSE.txt), a README.txt on opening and hosting it, and a robots.txt
# that lets crawlers in (web/robots.txt: a host without one answers
# crawlers, and auditors, with its error page).
set(web_package_dir ${CMAKE_BINARY_DIR}/web-package)
set(KODRELL_WEB_ZIP ${CMAKE_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}-web.zip)
set(web_readme ${PROJECT_SOURCE_DIR}/packaging/web/README.txt)
set(web_robots ${KODRELL_WEB_SRC}/robots.txt)
set(web_zip_members ${KODRELL_WEB_APP})
list(SORT web_zip_members)
add_custom_command(OUTPUT ${KODRELL_WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${web_package_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${web_package_dir}
  COMMAND ${CMAKE_COMMAND} -E chdir ${KODRELL_WEB_SITE}
          ${CMAKE_COMMAND} -E copy ${KODRELL_WEB_APP} ${web_package_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${KODRELL_WEB_NOTICES} ${web_readme} ${web_robots} ${web_package_dir}
  COMMAND ${CMAKE_COMMAND} -E chdir ${web_package_dir}
          ${CMAKE_COMMAND} -E tar cf ${KODRELL_WEB_ZIP} --format=zip LICENSE.txt README.txt
          ${web_zip_members} robots.txt
  DEPENDS ${KODRELL_WEB_WORKER} ${KODRELL_WEB_NOTICES} ${web_readme} ${web_robots}
  COMMENT "The web app in ${KODRELL_WEB_ZIP}"
  COMMAND_EXPAND_LISTS VERBATIM)
add_custom_target(package-web DEPENDS ${KODRELL_WEB_ZIP})

# `make web`: the page. The web tests (tests/web, registered from tests/)
# need it and the node build, built with everything else when they are on.
set(web_all)
if(BUILD_TESTING AND KODRELL_TEST_WEB)
  set(web_all ALL)
endif()
add_custom_target(web ${web_all} DEPENDS ${KODRELL_WEB_PAGE} ${KODRELL_WEB_WORKER})
# The zip's rules reach the page's: built after `web`, they find it made.
add_dependencies(package-web web)
add_custom_target(web_node ${web_all} DEPENDS ${KODRELL_WEB_NODE_GAME})
set(KODRELL_WEB_FOUND ON)
