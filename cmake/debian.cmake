# What the builds read from debian/, where each of these facts is kept once
# (read before project(), which takes the version):
#   KODRELL_VERSION       the top entry of debian/changelog's version, x.y.z
#   KODRELL_RELEASE_DATE  the day of that entry's trailer, YYYY-MM-DD
#   KODRELL_SUMMARY       debian/control's synopsis, first letter capitalised
#   KODRELL_DESCRIPTION   its long description as XML paragraphs (<p>...</p>)
#   KODRELL_DEVELOPER     its Maintainer's name
# The last three go into the AppStream metainfo.
set(kodrell_debian ${CMAKE_CURRENT_LIST_DIR}/../debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${kodrell_debian}/changelog ${kodrell_debian}/control)

file(STRINGS ${kodrell_debian}/changelog kodrell_lines REGEX "^(kodrell \\(| -- )")
list(GET kodrell_lines 0 kodrell_line)
if(NOT kodrell_line MATCHES "^kodrell \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
  message(FATAL_ERROR "debian/changelog: the top entry names no version x.y.z: ${kodrell_line}")
endif()
set(KODRELL_VERSION ${CMAKE_MATCH_1})
list(GET kodrell_lines 1 kodrell_line)
if(NOT kodrell_line MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "debian/changelog: the top entry's trailer has no date: ${kodrell_line}")
endif()
set(kodrell_day ${CMAKE_MATCH_1})
set(kodrell_year ${CMAKE_MATCH_3})
string(FIND "JanFebMarAprMayJunJulAugSepOctNovDec" "${CMAKE_MATCH_2}" kodrell_month)
if(kodrell_month LESS 0)
  message(FATAL_ERROR "debian/changelog: no month in the trailer's date: ${kodrell_line}")
endif()
math(EXPR kodrell_month "${kodrell_month} / 3 + 1")
foreach(part kodrell_month kodrell_day)
  if(${part} LESS 10)
    string(PREPEND ${part} 0)
  endif()
endforeach()
set(KODRELL_RELEASE_DATE ${kodrell_year}-${kodrell_month}-${kodrell_day})

# The binary package's Description: its first line, then the lines indented
# by one space up to the next field; " ." parts paragraphs.
file(READ ${kodrell_debian}/control kodrell_control)
if(NOT kodrell_control MATCHES "\nDescription: ([^\n]+)\n(( [^\n]*\n)+)")
  message(FATAL_ERROR "debian/control: no Description")
endif()
set(kodrell_synopsis ${CMAKE_MATCH_1})
set(kodrell_text ${CMAKE_MATCH_2})
if(NOT kodrell_control MATCHES "\nMaintainer: ([^<\n]+) <")
  message(FATAL_ERROR "debian/control: no Maintainer")
endif()
set(KODRELL_DEVELOPER ${CMAKE_MATCH_1})
string(SUBSTRING "${kodrell_synopsis}" 0 1 kodrell_first)
string(SUBSTRING "${kodrell_synopsis}" 1 -1 kodrell_rest)
string(TOUPPER "${kodrell_first}" kodrell_first)
set(KODRELL_SUMMARY "${kodrell_first}${kodrell_rest}")
foreach(part KODRELL_SUMMARY kodrell_text)
  string(REPLACE "&" "&amp;" ${part} "${${part}}")
  string(REPLACE "<" "&lt;" ${part} "${${part}}")
  string(REPLACE ">" "&gt;" ${part} "${${part}}")
endforeach()
string(STRIP "${kodrell_text}" kodrell_text)
string(REPLACE "\n .\n " "</p><p>" kodrell_text "${kodrell_text}")
string(REPLACE "\n " " " kodrell_text "${kodrell_text}")
set(KODRELL_DESCRIPTION "<p>${kodrell_text}</p>")
