# Run by ctest (through tests/render's test include file): lists the cases of
# every client-run script of tests/render/ (every *.py there; the harness is
# the package client_support/ beside them) from the script itself, `SCRIPT
# --list-cases`, and writes one ctest entry per case with the case's
# time-out, labels and RUN_SERIAL, and the harness's exit code of a skipped
# case as its SKIP_RETURN_CODE, run as `python3 SCRIPT [--velmo PATH ...]
# CASE`. The list is made again whenever a script, a file of the harness,
# this file or the include file is newer than it, or a script has come or
# gone, so a case written in a script is always run and nothing else lists
# it. A script that cannot list its cases, or lists none, fails as a test of
# its own (client.list-cases.<script>), and so do two cases of one name
# (client.list-cases.duplicates).
#
# Inputs: VELMO_CASES_PYTHON, VELMO_CASES_DIR (the scripts), VELMO_CASES_CTEST_FILE,
# VELMO_CASES_WORKING_DIR, and VELMO_CASES_INPUT_<need> for each need a case
# may name (velmo, script_runner, websocket_python, cmake, build_tree): the
# value of its option (--velmo, --script-runner, ...); an empty value gives no
# option.

cmake_policy(VERSION 3.25)

file(GLOB scripts LIST_DIRECTORIES false RELATIVE ${VELMO_CASES_DIR} ${VELMO_CASES_DIR}/*.py)
list(SORT scripts)
# Every module of the harness counts: a script's listing runs through them.
file(GLOB harness LIST_DIRECTORIES false ${VELMO_CASES_DIR}/client_support/*.py)
set(listed_file ${VELMO_CASES_CTEST_FILE}.scripts)
set(stale FALSE)
if(NOT EXISTS ${VELMO_CASES_CTEST_FILE} OR NOT EXISTS ${listed_file})
  set(stale TRUE)
else()
  file(READ ${listed_file} listed)
  if(NOT listed STREQUAL "${scripts}")
    set(stale TRUE)
  endif()
  foreach(file IN LISTS scripts)
    if(${VELMO_CASES_DIR}/${file} IS_NEWER_THAN ${VELMO_CASES_CTEST_FILE})
      set(stale TRUE)
    endif()
  endforeach()
  foreach(file ${harness} ${CMAKE_CURRENT_LIST_FILE} ${CMAKE_PARENT_LIST_FILE})
    if(${file} IS_NEWER_THAN ${VELMO_CASES_CTEST_FILE})
      set(stale TRUE)
    endif()
  endforeach()
endif()

function(velmo_cases_failing out name why)
  string(APPEND ${out}
    "add_test([==[${name}]==] [==[${VELMO_CASES_PYTHON}]==] -c [==[import sys; sys.exit(${why})]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES LABELS \"render;client\" TIMEOUT 60)\n")
  set(${out} "${${out}}" PARENT_SCOPE)
endfunction()

# The JSON array at member of listing as a CMake list.
function(velmo_cases_array out listing)
  string(JSON n LENGTH "${listing}" ${ARGN})
  set(items "")
  if(n GREATER 0)
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
      string(JSON item GET "${listing}" ${ARGN} ${i})
      list(APPEND items "${item}")
    endforeach()
  endif()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

if(stale)
  set(text "")
  set(names "")
  set(duplicates "")
  foreach(script IN LISTS scripts)
    string(REGEX REPLACE "\\.py$" "" stem ${script})
    set(path ${VELMO_CASES_DIR}/${script})
    execute_process(COMMAND ${VELMO_CASES_PYTHON} ${path} --list-cases
      OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
    set(count 0)
    set(bad "")
    set(bad_skip "")
    if(status EQUAL 0)
      string(JSON count ERROR_VARIABLE bad LENGTH "${listing}" cases)
      # The code a skipped case exits with: ctest shows the case Skipped,
      # never Passed.
      string(JSON skip_code ERROR_VARIABLE bad_skip GET "${listing}" skip_return_code)
    endif()
    if(NOT status EQUAL 0)
      # Run, it fails as its listing did, saying why.
      string(APPEND text
        "add_test([==[client.list-cases.${stem}]==] [==[${VELMO_CASES_PYTHON}]==] [==[${path}]==] --list-cases)\n"
        "set_tests_properties([==[client.list-cases.${stem}]==] PROPERTIES LABELS \"render;client\" TIMEOUT 60)\n")
      continue()
    elseif(bad OR bad_skip OR NOT count GREATER 0)
      velmo_cases_failing(text client.list-cases.${stem} "'${script} lists no case ctest can read'")
      continue()
    endif()
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      foreach(member name case timeout serial)
        string(JSON ${member} GET "${listing}" cases ${i} ${member})
      endforeach()
      velmo_cases_array(needs "${listing}" cases ${i} needs)
      velmo_cases_array(labels "${listing}" cases ${i} labels)
      if(name IN_LIST names)
        # The first keeps the entry; the entry of the duplicates fails.
        list(APPEND duplicates ${name})
        continue()
      endif()
      list(APPEND names ${name})
      set(command "[==[${VELMO_CASES_PYTHON}]==] [==[${path}]==]")
      foreach(need IN LISTS needs)
        if(NOT "${VELMO_CASES_INPUT_${need}}" STREQUAL "")
          string(REPLACE "_" "-" option ${need})
          string(APPEND command " --${option} [==[${VELMO_CASES_INPUT_${need}}]==]")
        endif()
      endforeach()
      string(APPEND text "add_test([==[${name}]==] ${command} [==[${case}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES LABELS \"${labels}\" TIMEOUT ${timeout}"
        " SKIP_RETURN_CODE ${skip_code} WORKING_DIRECTORY [==[${VELMO_CASES_WORKING_DIR}]==])\n")
      if(serial)
        string(APPEND text "set_tests_properties([==[${name}]==] PROPERTIES RUN_SERIAL TRUE)\n")
      endif()
    endforeach()
  endforeach()
  if(duplicates)
    list(REMOVE_DUPLICATES duplicates)
    string(REPLACE ";" ", " duplicates "${duplicates}")
    velmo_cases_failing(text client.list-cases.duplicates "'cases registered twice: ${duplicates}'")
  endif()
  # Written whole, then put in place: another ctest may read it meanwhile.
  string(RANDOM LENGTH 8 suffix)
  file(WRITE ${VELMO_CASES_CTEST_FILE}.${suffix} "${text}")
  file(WRITE ${listed_file} "${scripts}")
  file(RENAME ${VELMO_CASES_CTEST_FILE}.${suffix} ${VELMO_CASES_CTEST_FILE})
endif()
include(${VELMO_CASES_CTEST_FILE})
