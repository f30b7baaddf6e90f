# The licence notices each download carries besides the game (doc/release.md):
# the game's own licence (LICENSE) and those of what the download bundles,
# each text kept once, in packaging/licenses/. An entry is "TITLE|FILE", FILE
# relative to the top of the tree; tests/release checks every one of them in
# the built downloads.

# The page (tools/inline.py puts them in a comment at its top and in
# its Licences section) and the web zip's LICENSE.txt.
set(KODRELL_NOTICES_WEB_INTRO
"This page is Kodrell, a game under the MIT licence, compiled to
WebAssembly by emscripten. The licences of the game and of what is compiled
into it follow; emscripten, offered under the MIT licence and the
University of Illinois/NCSA licence, is taken under the MIT one. The
compiled game also holds parts of LLVM's libc++, libc++abi and
compiler-rt, under the Apache License 2.0 with LLVM Exceptions, which asks
no notice for compiled code, and of dlmalloc, which is in the public
domain.")
set(KODRELL_NOTICES_WEB
  "Kodrell|LICENSE"
  "emscripten, the runtime around the compiled game|packaging/licenses/emscripten.txt"
  "musl, the C library compiled into the game|packaging/licenses/musl.txt")

# kodrell.exe is linked statically (cmake/windows.cmake): the Windows zip's
# LICENSE.txt.
set(KODRELL_NOTICES_WINDOWS_INTRO
"kodrell.exe is Kodrell, a game under the MIT licence, compiled by
MinGW-w64's GCC and linked statically with the MinGW-w64 runtime and GCC's
runtime libraries (libstdc++, libgcc), so that it needs no DLL beside
Windows' own. The licences of the game and of those runtimes follow. GCC's
runtime libraries are under the GNU General Public License, version 3 or
later, with the GCC Runtime Library Exception, which lets a program
compiled by GCC carry them under the program's own terms.")
set(KODRELL_NOTICES_WINDOWS
  "Kodrell|LICENSE"
  "The MinGW-w64 runtime|packaging/licenses/mingw_w64.txt"
  "GCC's runtime libraries: the GCC Runtime Library Exception|packaging/licenses/gcc_runtime_exception.txt")

# kodrell_write_notices(OUT INTRO ENTRY...): the intro, then each entry's
# title, underlined, and its file's text, as one plain text file (LF line
# ends). OUT is rewritten only when its text changes.
function(kodrell_write_notices out intro)
  set(text "${intro}\n")
  foreach(entry IN LISTS ARGN)
    string(FIND "${entry}" "|" bar REVERSE)
    string(SUBSTRING "${entry}" 0 ${bar} title)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${entry}" ${bar} -1 file)
    set(file ${PROJECT_SOURCE_DIR}/${file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} body)
    string(REGEX REPLACE "." "=" rule "${title}")
    string(APPEND text "\n\n${title}\n${rule}\n\n${body}")
  endforeach()
  file(WRITE ${out}.new "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${out}.new ${out})
  file(REMOVE ${out}.new)
endfunction()
