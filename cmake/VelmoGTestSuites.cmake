# Run by ctest (through a unit binary's test include file) when the binary is
# newer than its test list: lists the binary's tests and writes one ctest
# entry per test suite, run as `binary --gtest_filter=Suite.*`, or one entry
# per case for the suites named isolated.
#
# A process per suite, not per case: starting a sanitizer binary, its GL
# context and its fonts costs most of a unit test's time, and a suite's cases
# share one fixture anyway. The few suites whose cases need a fresh process
# (an application singleton, the size of the one GL view) stay one case per
# process. A suite's time-out grows with its cases, so it still only catches
# a hang.
#
# Inputs: VELMO_SUITES_BINARY, VELMO_SUITES_CTEST_FILE, VELMO_SUITES_PREFIX,
# VELMO_SUITES_WORKING_DIR, VELMO_SUITES_LABELS (list),
# VELMO_SUITES_THREAD_SUITES (list), VELMO_SUITES_ISOLATED (list),
# VELMO_SUITES_FULL_UNWIND (list),
# VELMO_SUITES_TIMEOUT (seconds for a suite's first case, and for an isolated
# case), VELMO_SUITES_FURTHER_CASE_TIMEOUT (seconds for each further case).

cmake_policy(VERSION 3.25)

function(velmo_suites_write_test out name filter labels timeout full_unwind)
  string(APPEND ${out}
    "add_test([==[${name}]==] [==[${VELMO_SUITES_BINARY}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${VELMO_SUITES_WORKING_DIR}]==]"
    " TIMEOUT ${timeout} LABELS \"${labels}\")\n")
  if(full_unwind)
    # The suite ends with the GL view destroyed, which unloads the driver
    # before the leak check: the fast unwinder then stops at the driver's
    # nameless frames and the suppressions of system libraries cannot match
    # the driver's own leftovers. The full unwinder reaches the named callers.
    string(APPEND ${out}
      "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT_MODIFICATION"
      " [==[ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0]==])\n")
  endif()
  set(${out} "${${out}}" PARENT_SCOPE)
endfunction()

function(velmo_suites_flush out suite cases)
  if(NOT suite OR NOT cases OR suite MATCHES "^DISABLED_")
    return()
  endif()
  string(REGEX REPLACE "\\.$" "" name ${suite})
  set(labels ${VELMO_SUITES_LABELS})
  if(name MATCHES "RenderTest(/|$)")
    list(APPEND labels render)
  endif()
  string(REGEX REPLACE "/.*" "" base ${name})
  if(base IN_LIST VELMO_SUITES_THREAD_SUITES OR name IN_LIST VELMO_SUITES_THREAD_SUITES)
    list(APPEND labels thread)
  endif()
  list(REMOVE_DUPLICATES labels)
  list(REMOVE_ITEM labels "")
  set(full_unwind OFF)
  if(base IN_LIST VELMO_SUITES_FULL_UNWIND)
    set(full_unwind ON)
  endif()
  if(name IN_LIST VELMO_SUITES_ISOLATED)
    foreach(c IN LISTS cases)
      velmo_suites_write_test(${out} "${VELMO_SUITES_PREFIX}${name}.${c}" "${suite}${c}" "${labels}"
        ${VELMO_SUITES_TIMEOUT} ${full_unwind})
    endforeach()
  else()
    list(LENGTH cases n)
    math(EXPR timeout "${VELMO_SUITES_TIMEOUT} + (${n} - 1) * ${VELMO_SUITES_FURTHER_CASE_TIMEOUT}")
    velmo_suites_write_test(${out} "${VELMO_SUITES_PREFIX}${name}" "${suite}*" "${labels}" ${timeout} ${full_unwind})
  endif()
  set(${out} "${${out}}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${VELMO_SUITES_BINARY} --gtest_list_tests
  WORKING_DIRECTORY ${VELMO_SUITES_WORKING_DIR}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 120)
set(text "")
if(NOT status EQUAL 0)
  # A binary that cannot list its tests fails as a test of its own, by name.
  set(text "add_test([==[${VELMO_SUITES_PREFIX}list-tests]==] [==[${VELMO_SUITES_BINARY}]==] --gtest_list_tests)\n")
else()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suite "")
  set(cases "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*\\.)( +#.*)?$")
      velmo_suites_flush(text "${suite}" "${cases}")
      set(suite ${CMAKE_MATCH_1})
      set(cases "")
    elseif(suite AND line MATCHES "^  ([^ ]+)( +#.*)?$")
      set(case ${CMAKE_MATCH_1})
      if(NOT case MATCHES "^DISABLED_")
        list(APPEND cases ${case})
      endif()
    endif()
  endforeach()
  velmo_suites_flush(text "${suite}" "${cases}")
endif()
file(WRITE ${VELMO_SUITES_CTEST_FILE} "${text}")
