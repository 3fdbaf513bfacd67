# The binding generator at build time: tools/bindgen reads a table directory
# and writes one .cpp per table, the registration functions, a header and
# the surface manifest into the build tree. Nothing generated is checked in.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

# Cached so the functions work from any directory that calls them.
set(VELMO_PYTHON ${Python3_EXECUTABLE} CACHE INTERNAL "")
set(VELMO_BINDGEN ${CMAKE_SOURCE_DIR}/tools/bindgen/bindgen.py CACHE INTERNAL "")
set(VELMO_BINDGEN_TABLES ${CMAKE_SOURCE_DIR}/scripting/javascript/bindings/tables CACHE INTERNAL "")

# velmo_bindgen(target TABLES dir OUT dir NAME stem INCLUDE_DIRS dir... LIBS lib...)
# A static library of the bindings generated from the tables in dir (below
# the source root), compiled in unity groups. A class whose header is in none
# of INCLUDE_DIRS is left out until it exists.
function(velmo_bindgen target)
  cmake_parse_arguments(ARG "" "TABLES;OUT;NAME" "INCLUDE_DIRS;LIBS" ${ARGN})
  set(tables_dir ${CMAKE_SOURCE_DIR}/${ARG_TABLES})
  set(out_dir ${ARG_OUT})
  file(GLOB_RECURSE tables CONFIGURE_DEPENDS ${tables_dir}/*.tbl)
  file(GLOB generator CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/bindgen/*.py)
  set(include_args)
  foreach(dir IN LISTS ARG_INCLUDE_DIRS)
    list(APPEND include_args --include-dir ${dir})
  endforeach()
  execute_process(
    COMMAND ${VELMO_PYTHON} ${VELMO_BINDGEN} --tables ${tables_dir} --name ${ARG_NAME} --list-outputs
    OUTPUT_VARIABLE names OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  set(outputs)
  foreach(name IN LISTS names)
    list(APPEND outputs ${out_dir}/${name})
  endforeach()

  # Which headers exist is an input: a header that lands regenerates at the
  # next configure (tools/test.sh configures every run).
  execute_process(
    COMMAND ${VELMO_PYTHON} ${VELMO_BINDGEN} --tables ${tables_dir} ${include_args} --headers-present
    OUTPUT_VARIABLE present COMMAND_ERROR_IS_FATAL ANY)
  set(stamp ${out_dir}/headers-present.txt)
  set(old "")
  if(EXISTS ${stamp})
    file(READ ${stamp} old)
  endif()
  if(NOT old STREQUAL present)
    file(WRITE ${stamp} "${present}")
  endif()

  add_custom_command(
    OUTPUT ${outputs} ${out_dir}/jsb_${ARG_NAME}.h ${out_dir}/manifest.txt ${out_dir}/unbuilt.txt
    COMMAND ${VELMO_PYTHON} ${VELMO_BINDGEN} --tables ${tables_dir} --out ${out_dir}
            --name ${ARG_NAME} --source-root ${CMAKE_SOURCE_DIR} ${include_args}
    DEPENDS ${tables} ${generator} ${stamp}
    COMMENT "Generating script bindings from ${ARG_TABLES}"
    VERBATIM)

  add_library(${target} STATIC ${outputs})
  target_include_directories(${target} PUBLIC ${out_dir})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE velmo_flags)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_precompile_headers(${target} PRIVATE ${CMAKE_SOURCE_DIR}/scripting/javascript/bindings/jsb_pch.h)
endfunction()

# The engine's generated bindings (register_all_engine and its classes).
function(velmo_engine_bindings target)
  set(out ${CMAKE_BINARY_DIR}/scripting/javascript/bindings/generated)
  velmo_bindgen(${target} TABLES scripting/javascript/bindings/tables OUT ${out} NAME auto
    INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/audio LIBS ${ARGN})
  target_compile_definitions(${target} PUBLIC VELMO_BINDGEN_OUT="${out}")
  set_property(GLOBAL APPEND PROPERTY VELMO_LIBRARIES ${target})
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
  set_tests_properties(bindgen.selftest bindgen.manifest_current PROPERTIES LABELS "unit;bindgen" TIMEOUT 30)

  # A probe namespace generated from test tables: every dispatch kind,
  # conversion and constructor kind on small classes of the test's own, for
  # the script tests of the pattern (tests/unit/script/GeneratedPatternTest).
  if(TARGET unit_script)
    set(fixture ${CMAKE_SOURCE_DIR}/tests/fixtures/bindgen)
    velmo_bindgen(velmo_bindgen_probe TABLES tests/fixtures/bindgen/tables
      OUT ${CMAKE_BINARY_DIR}/tests/bindgen_probe NAME probe
      INCLUDE_DIRS ${CMAKE_SOURCE_DIR}/engine ${fixture} LIBS velmo_script)
    target_include_directories(velmo_bindgen_probe PRIVATE ${fixture})
    target_include_directories(unit_script PRIVATE ${fixture})
    target_link_libraries(unit_script PRIVATE velmo_bindgen_probe)
  endif()
endfunction()
