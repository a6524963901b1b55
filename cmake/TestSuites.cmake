# Run after a GoogleTest binary is linked: lists its tests and writes one ctest
# entry per test suite, "<module>.<Suite>", running the binary with
# --gtest_filter=<Suite>.*. A process per suite rather than per case keeps the
# sanitizer runtime's and the fixtures' start-up from dominating the run, while
# a failing case is still named by GoogleTest in the suite's output and can be
# rerun alone with --gtest_filter.
#
#   cmake -D EXE=<binary> -D MODULE=<name> -D OUT=<file> -D WORKDIR=<dir>
#         [-D ENV=<VAR=value>] -P TestSuites.cmake

execute_process(COMMAND "${EXE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKDIR}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${EXE} failed (${status}):\n${listing}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends with '.', possibly
  # followed by a comment naming a type parameter.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND NOT suite STREQUAL "")
    if(NOT line MATCHES "^  DISABLED_")
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endif()
endforeach()

set(script "")
foreach(suite IN LISTS suites)
  if(count_${suite} EQUAL 0)
    continue()  # every case of the suite is disabled
  endif()
  set(name "${MODULE}.${suite}")
  string(APPEND script "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n")
  # ctest starts the costlier entries first, so a long suite does not become
  # the tail of a parallel run that has no timings yet.
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
                       " COST ${count_${suite}}")
  if(ENV)
    string(APPEND script " ENVIRONMENT [==[${ENV}]==]")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${OUT}" "${script}")
