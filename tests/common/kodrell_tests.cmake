# How a test is registered, for tests/, its folders and bench/.
#
# kodrell_test(NAME TIMEOUT SECONDS [SLOW | SAMPLE] [COST N] [ENVIRONMENT VAR=VALUE...]
#              [PROPERTIES PROP VALUE...] COMMAND ARG...)
#   One test and its time limit, which cannot be left out: a game that hangs
#   fails the run in minutes, not at CI's limit. SLOW labels it `slow`: a
#   proof that runs in `make test` only, not in the quick `make check`.
#   SAMPLE labels it `sample`: the quick tier's share of a slow proof, which
#   `make test` leaves out because it runs that proof whole. COST
#   orders a run's tests (highest first), so that the quick tier starts with
#   those that catch the most faults soonest. PROPERTIES takes properties of
#   one value. (A test that builds in the build tree, with `cmake --build`,
#   takes RESOURCE_LOCK kodrell_build_tree: two makes in one tree at once
#   would trip over each other.) (GoogleTest's discovered tests take their limit from
#   gtest_discover_tests; the test `registered_tests` fails on any test
#   without one.)
function(kodrell_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SLOW;SAMPLE" "TIMEOUT;COST"
                        "ENVIRONMENT;PROPERTIES;COMMAND")
  if(NOT arg_TIMEOUT OR NOT arg_COMMAND OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kodrell_test(${name}): needs TIMEOUT and COMMAND"
                        " (unexpected: ${arg_UNPARSED_ARGUMENTS})")
  endif()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT} ${arg_PROPERTIES})
  if(arg_SLOW)
    set_property(TEST ${name} APPEND PROPERTY LABELS slow)
  endif()
  if(arg_SAMPLE)
    set_property(TEST ${name} APPEND PROPERTY LABELS sample)
  endif()
  if(arg_COST)
    set_tests_properties(${name} PROPERTIES COST ${arg_COST})
  endif()
  if(arg_ENVIRONMENT)
    set_property(TEST ${name} PROPERTY ENVIRONMENT ${arg_ENVIRONMENT})
  endif()
endfunction()

# kodrell_build_tests(PROGRAM PATH TIMEOUT SECONDS TRANSCRIPTS NAME
#                     [HOSTILE NAME] [HOSTILE_SAMPLE NAME COUNT]
#                     [LAUNCHER ARG...] [COST N] [ENVIRONMENT ...] [PROPERTIES ...])
#   The tests every build of the game shares, in one form for the native,
#   the sanitized, the node and the Windows builds: the transcript cases
#   (tests/test_transcripts.py) and the hostile input streams
#   (tests/test_hostile_input.py: HOSTILE all of them, a slow proof; HOSTILE_SAMPLE
#   a seeded sample of COUNT), each run on the game at PATH, after LAUNCHER
#   when the build needs one. kodrell_toolkit.platforms tells from PATH how
#   it runs.
function(kodrell_build_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "PROGRAM;TIMEOUT;TRANSCRIPTS;HOSTILE;COST"
                        "HOSTILE_SAMPLE;LAUNCHER;ENVIRONMENT;PROPERTIES")
  set(shared TIMEOUT ${arg_TIMEOUT})
  foreach(keyword ENVIRONMENT PROPERTIES)
    if(arg_${keyword})
      list(APPEND shared ${keyword} ${arg_${keyword}})
    endif()
  endforeach()
  set(cost)
  if(arg_COST)
    set(cost COST ${arg_COST})
  endif()
  set(python ${arg_LAUNCHER} ${KODRELL_PYTHON})
  set(tests ${PROJECT_SOURCE_DIR}/tests)
  kodrell_test(${arg_TRANSCRIPTS} ${shared} ${cost}
    COMMAND ${python} ${tests}/test_transcripts.py ${arg_PROGRAM})
  if(arg_HOSTILE_SAMPLE)
    list(GET arg_HOSTILE_SAMPLE 0 name)
    list(GET arg_HOSTILE_SAMPLE 1 count)
    kodrell_test(${name} ${shared} ${cost}
      COMMAND ${python} ${tests}/test_hostile_input.py ${arg_PROGRAM} --sample ${count})
  endif()
  # The whole corpus is each build's longest test: started early.
  if(arg_HOSTILE)
    kodrell_test(${arg_HOSTILE} SLOW ${shared} COST 900
      COMMAND ${python} ${tests}/test_hostile_input.py ${arg_PROGRAM})
  endif()
endfunction()

# kodrell_find_programs(MISSING PROGRAM...)
#   Finds each PROGRAM as KODRELL_<PROGRAM> (a C identifier) and sets
#   MISSING, in the caller, to the list of those not found.
function(kodrell_find_programs missing_var)
  set(missing)
  foreach(tool IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "KODRELL_${tool}" var)
    find_program(${var} ${tool})
    if(NOT ${var})
      list(APPEND missing ${tool})
    endif()
  endforeach()
  set(${missing_var} ${missing} PARENT_SCOPE)
endfunction()
