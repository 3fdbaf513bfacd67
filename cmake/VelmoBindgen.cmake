# The binding generator at build time: tools/bindgen reads the table root and
# writes, per group of bindings (a namespace), one .cpp per table, the
# group's registration functions and header, and the registration list, into
# the build tree. Nothing generated is checked in, and nothing is probed: a
# class the tables name exists unless tables/pending.tbl says it is still to
# build, so a missing or renamed header fails the build.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Cached so the functions work from any directory that calls them.
set(VELMO_PYTHON ${Python3_EXECUTABLE} CACHE INTERNAL "")
set(VELMO_BINDGEN ${CMAKE_SOURCE_DIR}/tools/bindgen/bindgen.py CACHE INTERNAL "")
set(VELMO_BINDGEN_TABLES ${CMAKE_SOURCE_DIR}/scripting/javascript/bindings/tables CACHE INTERNAL "")

# velmo_bindgen_group(target TABLES dir GROUP name OUT dir [SOURCES file...] [LIBS lib...])
# A static library of one group's generated bindings (compiled in unity
# groups) and the hand-written SOURCES beside them.
function(velmo_bindgen_group target)
  cmake_parse_arguments(ARG "" "TABLES;GROUP;OUT" "SOURCES;LIBS" ${ARGN})
  set(tables_dir ${CMAKE_SOURCE_DIR}/${ARG_TABLES})
  set(out_dir ${ARG_OUT})
  file(GLOB_RECURSE tables CONFIGURE_DEPENDS ${tables_dir}/*.tbl)
  file(GLOB generator CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/bindgen/*.py)
  execute_process(
    COMMAND ${VELMO_PYTHON} ${VELMO_BINDGEN} --tables ${tables_dir} --group ${ARG_GROUP} --list-outputs
    OUTPUT_VARIABLE names OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(outputs)
  foreach(name IN LISTS names)
    list(APPEND outputs ${out_dir}/${name})
  endforeach()
  add_custom_command(
    OUTPUT ${outputs} ${out_dir}/jsb_${ARG_GROUP}.h
    COMMAND ${VELMO_PYTHON} ${VELMO_BINDGEN} --tables ${tables_dir} --group ${ARG_GROUP} --out ${out_dir}
            --source-root ${CMAKE_SOURCE_DIR}
    DEPENDS ${tables} ${generator}
    COMMENT "Generating the ${ARG_GROUP} script bindings"
    VERBATIM)
  add_library(${target} STATIC ${outputs} ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${out_dir})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE velmo_flags)
  # Hand-written files compile on their own but in the sanitizer trees,
  # which group every library's files (the top CMakeLists.txt).
  if(NOT (VELMO_SANITIZE OR VELMO_TSAN))
    set_source_files_properties(${ARG_SOURCES} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  velmo_unity(${target})
  # One precompiled header for every group: the first group (the host)
  # builds it and the others, compiled with the same flags, reuse it.
  get_property(pch_owner GLOBAL PROPERTY VELMO_BINDINGS_PCH_OWNER)
  if(pch_owner)
    target_precompile_headers(${target} REUSE_FROM ${pch_owner})
  else()
    target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/scripting/javascript/bindings/host/jsb_pch.h)
    set_property(GLOBAL PROPERTY VELMO_BINDINGS_PCH_OWNER ${target})
  endif()
  velmo_unoptimised_in_sanitizer_trees(${target})
endfunction()

# velmo_bindgen_registrations(target OUT dir SOURCES file... LIBS lib...)
# The registration list over every group library.
function(velmo_bindgen_registrations target)
  cmake_parse_arguments(ARG "" "OUT" "SOURCES;LIBS" ${ARGN})
  file(GLOB_RECURSE tables CONFIGURE_DEPENDS ${VELMO_BINDGEN_TABLES}/*.tbl)
  file(GLOB generator CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/bindgen/*.py)
  add_custom_command(
    OUTPUT ${ARG_OUT}/jsb_registrations.cpp
    COMMAND ${VELMO_PYTHON} ${VELMO_BINDGEN} --tables ${VELMO_BINDGEN_TABLES} --registrations --out ${ARG_OUT}
    DEPENDS ${tables} ${generator} ${VELMO_BINDGEN_TABLES}/registrations.tbl
    COMMENT "Generating the registration list"
    VERBATIM)
  add_library(${target} STATIC ${ARG_OUT}/jsb_registrations.cpp ${ARG_SOURCES})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE velmo_flags)
endfunction()

# velmo_bindgen_tests(): the generator's self-tests and the manifest check,
# called from tests/CMakeLists.txt.
function(velmo_bindgen_tests)
  add_test(NAME bindgen.selftest
    COMMAND ${VELMO_PYTHON} -m unittest discover -s ${CMAKE_SOURCE_DIR}/tools/bindgen
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  add_test(NAME bindgen.manifest_current
    COMMAND ${VELMO_PYTHON} ${VELMO_BINDGEN} --tables ${VELMO_BINDGEN_TABLES}
            --check-manifest ${VELMO_BINDGEN_TABLES}/manifest.txt)
  # Hand-written binding files hold bodies only: the generated wrapper does
  # the count, `this` and conversion steps, and classes come from the class
  # registry, never from evaluated script text.
  add_test(NAME bindgen.manual_bodies
    COMMAND ${VELMO_PYTHON} ${CMAKE_SOURCE_DIR}/tools/bindgen/check_manual.py
            ${CMAKE_SOURCE_DIR}/scripting/javascript/bindings/manual)
  add_test(NAME bindgen.manual_bodies_self_test
    COMMAND ${VELMO_PYTHON} ${CMAKE_SOURCE_DIR}/tools/bindgen/check_manual.py --self-test)
  set_tests_properties(bindgen.selftest bindgen.manifest_current bindgen.manual_bodies bindgen.manual_bodies_self_test
    PROPERTIES LABELS "unit;bindgen" TIMEOUT 30)

  # A probe namespace generated from test tables: every dispatch kind,
  # conversion and constructor kind on small classes of the test's own, for
  # the script tests of the pattern (tests/unit/script/GeneratedPatternTest).
  if(TARGET unit_script)
    set(fixture ${CMAKE_SOURCE_DIR}/tests/fixtures/bindgen)
    velmo_bindgen_group(velmo_bindgen_probe TABLES tests/fixtures/bindgen/tables GROUP probe
      OUT ${CMAKE_BINARY_DIR}/tests/bindgen_probe LIBS velmo_script_host)
    target_include_directories(velmo_bindgen_probe PUBLIC ${fixture})
    target_link_libraries(unit_script PRIVATE velmo_bindgen_probe)
  endif()
endfunction()
