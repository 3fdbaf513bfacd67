# Shared compile settings and the helpers every library and test uses, so a
# subsystem only lists its directories.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

find_package(PkgConfig REQUIRED)

# lld where it is installed: the sanitizer binaries are large, and the default
# linker spends about twice the CPU time on each of them.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VELMO_HAVE_LLD)
if(VELMO_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# A binary depends only on the shared libraries it calls: the script, fuzz and
# bench binaries link every project library, and loading libcurl's dependency
# tree into the GL tests makes the leak checker's tracer crash at exit.
add_link_options(-Wl,--as-needed)

# Flags for our own code only; third-party headers come in as system headers.
add_library(velmo_flags INTERFACE)
target_compile_options(velmo_flags INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  # A shadowed name, and a function defined without its header's declaration
  # (or `static` when it is the file's own), fail the build.
  -Wshadow -Wmissing-declarations
  -ffp-contract=off
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
if(VELMO_WERROR)
  target_compile_options(velmo_flags INTERFACE -Werror)
endif()
target_compile_definitions(velmo_flags INTERFACE VELMO_SOURCE_ROOT="${CMAKE_SOURCE_DIR}")

if(VELMO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr
                      -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
  # clang's UBSan (not gcc's) flags rapidjson's first push on a stack it has
  # not allocated yet (an offset added to null); the list exempts that one
  # check in that one header, so every JSON reader runs under the sanitizer.
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,Clang>:-fsanitize-ignorelist=${CMAKE_SOURCE_DIR}/tools/ubsan_ignore.txt>)
  # A test binary starts once per test case; position-dependent, it skips the
  # loader's hundreds of thousands of relative relocations (and the page faults
  # they cost) at every start.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()

if(VELMO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The release client and its install carry Debian's hardening
# (dpkg-buildflags with hardening=+all): the stack protector on every
# function with an array or an address-taken local, glibc's checked string
# and memory functions, and every relocation bound at load, so the whole
# relocated table is read-only while the program runs (PIE and RELRO come
# from the toolchain already).
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(-fstack-protector-strong -D_FORTIFY_SOURCE=2)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()

# velmo_unoptimised_in_sanitizer_trees(target): in the sanitizer trees, code
# that only drives the tests (test binaries and their support, fuzz drivers,
# the bindings' thousands of thin wrappers) compiles without optimisation and
# with line tables only. Inlining and variable locations cost most of those
# trees' compile time (a test unity group at -O1 -g takes three times its
# -O0 -g1 compile), while every check and the file:line of every report
# stay; the engine and extensions they test keep the preset's optimisation.
function(velmo_unoptimised_in_sanitizer_trees target)
  if(VELMO_SANITIZE OR VELMO_TSAN)
    target_compile_options(${target} PRIVATE -O0 -g1)
  endif()
endfunction()

# velmo_test_code_in_sanitizer_trees(target): the same for code that is only
# tests (test binaries, their support, fuzz drivers), and in the
# AddressSanitizer tree without the stack checks of that code's own frames
# (redzones around its locals and their poisoning at each scope's end): those
# checks make a third of a test group's compile, and guard only the tests' own
# locals. Nor does that code carry the undefined-behaviour checks, which
# instrument every arithmetic step and pointer use of the tests' own bodies
# and cost another third of a group's compile. Every access still checks the
# heap, and the engine code the tests call keeps its stack and
# undefined-behaviour checks.
function(velmo_test_code_in_sanitizer_trees target)
  velmo_unoptimised_in_sanitizer_trees(${target})
  if(VELMO_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize-address-use-after-scope -fno-sanitize=undefined
      $<IF:$<COMPILE_LANG_AND_ID:CXX,Clang>,SHELL:-mllvm -asan-stack=0,--param=asan-stack=0>)
  endif()
endfunction()

# velmo_sources(OUT dir...): every .cpp/.c below the listed directories, so
# that adding a file needs no edit of the build.
function(velmo_sources out)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# velmo_library(NAME DIRS dir... [EXCLUDE regex] [LIBS lib...])
# One static library made of every .cpp/.c below the listed directories.
function(velmo_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DIRS;LIBS;PUBLIC_INCLUDES" ${ARGN})
  velmo_sources(sources ${ARG_DIRS})
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE velmo_flags)
  set_property(GLOBAL APPEND PROPERTY VELMO_LIBRARIES ${name})
  foreach(inc IN LISTS ARG_PUBLIC_INCLUDES)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/${inc})
  endforeach()
endfunction()

# Modules: heavy optional libraries loaded (dlopen) at first use. An install
# puts them in <libdir>/velmo (GNUInstallDirs: lib/velmo by default, a
# packager's CMAKE_INSTALL_LIBDIR elsewhere) and the programs in <bindir>;
# the loader (engine ModuleLoader) finds them by the path from the running
# program's directory to theirs, computed here and compiled in
# (VELMO_MODULES_FROM_PROGRAMS: ../lib/velmo by default), so an install moved
# whole still finds them. The build tree keeps the same relation: its
# programs stand one level below it (proj.linux/, tests/, fuzz/, bench/), so
# the modules go where that path leads from there, <tree>/<libdir>/velmo.
# Nothing of the build tree's own path is compiled in.
include(GNUInstallDirs)
set(VELMO_MODULE_SUBDIR ${CMAKE_INSTALL_LIBDIR}/velmo)
file(RELATIVE_PATH VELMO_MODULES_FROM_PROGRAMS ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/velmo)
get_filename_component(velmo_module_dir ${CMAKE_BINARY_DIR}/proj.linux/${VELMO_MODULES_FROM_PROGRAMS} ABSOLUTE)
string(FIND "${velmo_module_dir}/" "${CMAKE_BINARY_DIR}/" velmo_module_dir_at)
if(NOT velmo_module_dir_at EQUAL 0 OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  message(FATAL_ERROR "the modules' directory must lie below the install prefix beside the programs' "
    "(CMAKE_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR}, CMAKE_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}): "
    "the client finds them relative to itself")
endif()
set(VELMO_MODULE_DIR ${velmo_module_dir} CACHE INTERNAL "")
# Everything that may load a module at run time (the client, the test
# binaries) depends on this target, so the modules are built with it.
add_custom_target(velmo_modules)

# velmo_module(NAME DIRS dir... [LIBS lib...])
# A loadable module of every .cpp/.c below the listed directories. It links
# no library of the project (their state would be duplicated in it): it talks
# to the client through the C tables of its API header alone.
function(velmo_module name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  velmo_sources(sources ${ARG_DIRS})
  add_library(${name} MODULE ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmo_flags)
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VELMO_MODULE_DIR}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
  # clang keeps its sanitizer runtimes in the executable, so only gcc can
  # check a module for undefined symbols at link time.
  target_link_options(${name} PRIVATE $<$<NOT:$<CXX_COMPILER_ID:Clang>>:-Wl,--no-undefined>)
  add_dependencies(velmo_modules ${name})
  set_property(GLOBAL APPEND PROPERTY VELMO_MODULES ${name})
endfunction()

# velmo_source_paths(OUT target): the target's sources as absolute paths.
function(velmo_source_paths out target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(paths)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    list(APPEND paths ${path})
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()

# velmo_unity(target)
# Compiles the target's sources in unity groups, one translation unit each:
# files of one folder parse the same framework, engine and library headers,
# which dominate their compile time. A group never crosses a source folder:
# each folder's files, in name order, make batches of sixteen named
# `<folder>-<n>`, so a file added or removed moves only the groups of its own
# folder. A file's own helpers still need names no file of its target uses
# (test `build.private_names`), since any two files of a folder may meet.
# Sources marked SKIP_UNITY_BUILD_INCLUSION before the call compile alone. A
# target is grouped once: a second call (the bindings' libraries are grouped
# where they are made and are among the libraries the sanitizer trees group)
# does nothing.
option(VELMO_UNITY "Compile test sources in unity groups" ON)
set(VELMO_UNITY_BATCH_SIZE 16)
function(velmo_unity target)
  get_property(grouped GLOBAL PROPERTY VELMO_UNITY_TARGETS)
  if(target IN_LIST grouped)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY VELMO_UNITY_TARGETS ${target})
  if(NOT VELMO_UNITY)
    return()
  endif()
  velmo_source_paths(paths ${target})
  list(SORT paths)
  foreach(path IN LISTS paths)
    if(NOT path MATCHES "\\.(c|cc|cpp|cxx)$")
      continue()
    endif()
    get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    get_filename_component(folder ${path} DIRECTORY)
    foreach(root IN ITEMS ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
      string(FIND "${folder}/" "${root}/" at)
      if(at EQUAL 0)
        file(RELATIVE_PATH folder ${root} ${folder})
        break()
      endif()
    endforeach()
    string(MAKE_C_IDENTIFIER "${folder}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR batch "${count_${key}} / ${VELMO_UNITY_BATCH_SIZE}")
    math(EXPR count_${key} "${count_${key}} + 1")
    string(REPLACE "/" "." group "${folder}")
    set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${group}-${batch}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# velmo_write_unity_sources(file): every target compiled in unity groups, a
# line each, `<target> <file>;<file>...`, for tools/check_private_names.py.
function(velmo_write_unity_sources file)
  get_property(targets GLOBAL PROPERTY VELMO_UNITY_TARGETS)
  set(text)
  foreach(target IN LISTS targets)
    velmo_source_paths(paths ${target})
    string(JOIN ";" joined ${paths})
    string(APPEND text "${target} ${joined}\n")
  endforeach()
  file(WRITE ${file}.in "${text}")
  configure_file(${file}.in ${file} COPYONLY)
endfunction()

# The binaries holding thread-labelled tests, the ones the ThreadSanitizer
# tree builds (tools/test.sh).
add_custom_target(velmo_thread_tests)

# The time-out of a unit test suite, in seconds: the first case's, and each
# further case's. Generous: a time-out is for a hang; sanitizer runs on a
# loaded two-core machine take several times a quiet run.
set(VELMO_UNIT_TEST_TIMEOUT 90)
set(VELMO_UNIT_TEST_FURTHER_CASE_TIMEOUT 30)

# velmo_unit_tests(DIR dir [THREAD] [THREAD_SUITES suite...]
#                  [ISOLATED_SUITES suite...] [FULL_UNWIND_SUITES suite...]
#                  [LABELS label...] [TIMEOUT seconds]
#                  [THREAD_TREE_LEAVES_OUT file...] [THREAD_TREE_ONLY file...])
# One GoogleTest binary of every .cpp below tests/unit/<dir>, linked with the
# test support (tests/CMakeLists.txt adds the libraries of its subsystem);
# each test suite becomes a ctest entry `<dir>.<Suite>` running its cases in
# one process, and each case of an ISOLATED_SUITES suite its own entry
# `<dir>.<Suite>.<Case>` in a process of its own. A FULL_UNWIND_SUITES suite
# ends with the GL view destroyed, so the driver is gone before the leak
# check: its allocations are traced with the full unwinder. THREAD labels
# every test of the directory `thread`, THREAD_SUITES only those of the named
# suites: tests whose code runs threads of its own, run again under
# ThreadSanitizer.
# THREAD_TREE_LEAVES_OUT names files of the directory that the ThreadSanitizer
# tree does not compile: what they need would make that tree build far more
# than its thread tests use. THREAD_TREE_ONLY names the only files that tree
# compiles, for a directory whose few thread suites sit among many others.
function(velmo_unit_tests dir)
  cmake_parse_arguments(ARG "THREAD" "TIMEOUT" "LABELS;THREAD_SUITES;ISOLATED_SUITES;FULL_UNWIND_SUITES;THREAD_TREE_LEAVES_OUT;THREAD_TREE_ONLY" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/${dir}/*.cpp)
  if(VELMO_TSAN)
    foreach(file IN LISTS ARG_THREAD_TREE_LEAVES_OUT)
      list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/tests/unit/${dir}/${file})
    endforeach()
    if(ARG_THREAD_TREE_ONLY)
      list(TRANSFORM ARG_THREAD_TREE_ONLY PREPEND ${CMAKE_SOURCE_DIR}/tests/unit/${dir}/ OUTPUT_VARIABLE kept)
      foreach(file IN LISTS kept)
        if(NOT file IN_LIST sources)
          message(FATAL_ERROR "THREAD_TREE_ONLY names ${file}, which is not a test file of ${dir}")
        endif()
      endforeach()
      set(sources ${kept})
    endif()
  endif()
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target "unit_${dir}")
  add_executable(${target} ${sources})
  add_dependencies(${target} velmo_modules)
  velmo_unity(${target})
  velmo_test_code_in_sanitizer_trees(${target})
  target_precompile_headers(${target} REUSE_FROM velmo_testsupport)
  target_link_libraries(${target} PRIVATE velmo_testsupport velmo_flags
    GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${VELMO_UNIT_TEST_TIMEOUT})
  endif()
  if(ARG_THREAD)
    list(APPEND ARG_LABELS thread)
  endif()
  if(ARG_THREAD OR ARG_THREAD_SUITES)
    add_dependencies(velmo_thread_tests ${target})
  endif()
  # The tests are listed when ctest runs, from the binary itself, whenever it
  # is newer than its list: one entry per suite (cmake/VelmoGTestSuites.cmake).
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake CONTENT "
set(binary [==[$<TARGET_FILE:${target}>]==])
if(NOT EXISTS \"\${binary}\")
  add_test([==[${dir}.not-built]==] [==[${target}-not-built]==])
  return()
endif()
if(NOT EXISTS [==[${ctest_file}]==] OR NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${binary}\"
   OR NOT [==[${ctest_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"
   OR NOT [==[${ctest_file}]==] IS_NEWER_THAN [==[${CMAKE_SOURCE_DIR}/cmake/VelmoGTestSuites.cmake]==])
  set(VELMO_SUITES_BINARY \"\${binary}\")
  set(VELMO_SUITES_CTEST_FILE [==[${ctest_file}]==])
  set(VELMO_SUITES_PREFIX [==[${dir}.]==])
  set(VELMO_SUITES_WORKING_DIR [==[${CMAKE_SOURCE_DIR}]==])
  set(VELMO_SUITES_LABELS [==[unit;${dir};${ARG_LABELS}]==])
  set(VELMO_SUITES_THREAD_SUITES [==[${ARG_THREAD_SUITES}]==])
  set(VELMO_SUITES_ISOLATED [==[${ARG_ISOLATED_SUITES}]==])
  set(VELMO_SUITES_FULL_UNWIND [==[${ARG_FULL_UNWIND_SUITES}]==])
  set(VELMO_SUITES_TIMEOUT ${ARG_TIMEOUT})
  set(VELMO_SUITES_FURTHER_CASE_TIMEOUT ${VELMO_UNIT_TEST_FURTHER_CASE_TIMEOUT})
  include([==[${CMAKE_SOURCE_DIR}/cmake/VelmoGTestSuites.cmake]==])
endif()
include([==[${ctest_file}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
endfunction()

# velmo_write_map(file)
# What the build defines below the directories added so far (the product's,
# when called before tests/, fuzz/ and bench/): every library, module and
# program as "<kind> <target> <source directory>" a line, what each links of
# them as "links <target> <target>...", and the figures HACKING.md quotes as
# "figure <name> <value>". tools/check_map.py holds README.md (its layer
# picture's order too) and HACKING.md to it.
function(velmo_write_map file)
  set(lines)
  set(pending ${CMAKE_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    if(dir STREQUAL CMAKE_SOURCE_DIR)
      continue() # the shared flags and aggregate targets, no library of a subsystem
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC|SHARED|OBJECT|INTERFACE)_LIBRARY$")
        list(APPEND lines "library ${target} ${rel}")
      elseif(type STREQUAL "MODULE_LIBRARY")
        list(APPEND lines "module ${target} ${rel}")
      elseif(type STREQUAL "EXECUTABLE")
        list(APPEND lines "program ${target} ${rel}")
      endif()
      # What it links of ours, for the layer picture's order.
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(linked ${target} INTERFACE_LINK_LIBRARIES)
      elseif(type MATCHES "_LIBRARY$|^EXECUTABLE$")
        get_target_property(linked ${target} LINK_LIBRARIES)
      else()
        set(linked)
      endif()
      if(linked)
        list(FILTER linked INCLUDE REGEX "^velmo_[a-z0-9_]+$")
        list(FILTER linked EXCLUDE REGEX "^velmo_flags$")
      endif()
      if(linked)
        string(JOIN " " names ${linked})
        list(APPEND lines "links ${target} ${names}")
      endif()
    endforeach()
  endwhile()
  list(APPEND lines "figure unit_test_timeout ${VELMO_UNIT_TEST_TIMEOUT}"
    "figure unit_test_further_case_timeout ${VELMO_UNIT_TEST_FURTHER_CASE_TIMEOUT}"
    "figure unity_batch_size ${VELMO_UNITY_BATCH_SIZE}")
  string(JOIN "\n" text ${lines})
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}\n" @ONLY)
endfunction()
