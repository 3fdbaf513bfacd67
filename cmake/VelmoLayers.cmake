# The engine's layers: each library compiles against an include view of its
# own, a directory of links to the entries of engine/ it may see (its own and
# those of the layers below), so a header of a higher layer is simply not
# there. Root-level sources compile through the view too, since the compiler
# looks next to the including file first. A check of each layer includes all
# of its headers through the view.

set(VELMO_ENGINE_VIEWS ${CMAKE_BINARY_DIR}/engine-views CACHE INTERNAL "")

# velmo_engine_view(name ENTRIES entry...) -> the view directory in ${name}_VIEW
function(velmo_engine_view name)
  cmake_parse_arguments(ARG "" "" "ENTRIES" ${ARGN})
  set(view ${VELMO_ENGINE_VIEWS}/${name})
  file(REMOVE_RECURSE ${view})
  # Top-level entries first: a linked directory covers the files below it.
  set(top ${ARG_ENTRIES})
  list(FILTER top EXCLUDE REGEX "/")
  set(nested ${ARG_ENTRIES})
  list(FILTER nested INCLUDE REGEX "/")
  foreach(entry IN LISTS top nested)
    get_filename_component(dir ${entry} DIRECTORY)
    if(dir)
      file(MAKE_DIRECTORY ${view}/${dir})
    else()
      file(MAKE_DIRECTORY ${view})
    endif()
    if(IS_SYMLINK ${view}/${entry} OR EXISTS ${view}/${entry})
      continue() # a whole directory already linked covers the file
    endif()
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/engine/${entry} ${view}/${entry} SYMBOLIC)
  endforeach()
  set(${name}_VIEW ${view} PARENT_SCOPE)
endfunction()

# velmo_engine_layer(target ENTRIES e... [BELOW e...] [EXCLUDE e...] LIBS l... | REST ...)
# A library of the sources below its entries (REST: every entry of engine/
# but the excluded ones), compiled against the view of its entries and those
# below; REST layers see all of engine/ and give it to their users.
function(velmo_engine_layer target)
  cmake_parse_arguments(ARG "REST" "" "ENTRIES;BELOW;EXCLUDE;LIBS" ${ARGN})
  set(entries ${ARG_ENTRIES})
  if(ARG_REST)
    file(GLOB all RELATIVE ${CMAKE_SOURCE_DIR}/engine CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*)
    list(FILTER all EXCLUDE REGEX "^CMakeLists.txt$")
    set(entries ${all})
  endif()
  # Sources: every .cpp/.c below the entries, less the excluded entries.
  set(sources)
  set(headers)
  foreach(entry IN LISTS entries)
    set(path ${CMAKE_SOURCE_DIR}/engine/${entry})
    if(IS_DIRECTORY ${path})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${path}/*.cpp ${path}/*.c)
      file(GLOB_RECURSE found_h CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/engine ${path}/*.h)
      list(APPEND sources ${found})
      list(APPEND headers ${found_h})
    elseif(entry MATCHES "\\.(cpp|c)$")
      list(APPEND sources ${path})
    elseif(entry MATCHES "\\.h$")
      list(APPEND headers ${entry})
    endif()
  endforeach()
  foreach(entry IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/engine/${entry}(/|$)")
    list(FILTER headers EXCLUDE REGEX "^${entry}(/|$)")
  endforeach()
  if(ARG_REST)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/engine)
  else()
    velmo_engine_view(${target} ENTRIES ${entries} ${ARG_BELOW})
    set(view ${${target}_VIEW})
    # Root-level sources through the view, so their own directory holds only
    # what the layer may see.
    set(compiled)
    foreach(src IN LISTS sources)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/engine ${src})
      if(rel MATCHES "/")
        list(APPEND compiled ${src})
      else()
        list(APPEND compiled ${view}/${rel})
      endif()
    endforeach()
    # One translation unit including every header of the layer through its view.
    set(check ${CMAKE_CURRENT_BINARY_DIR}/${target}_layer_check.cpp)
    set(text "// Generated: every header of the layer, included through its view.\n")
    foreach(h IN LISTS headers)
      string(APPEND text "#include \"${h}\"\n")
    endforeach()
    file(CONFIGURE OUTPUT ${check} CONTENT "${text}")
    add_library(${target} STATIC ${compiled} ${check})
    target_include_directories(${target} PRIVATE ${view})
    set_property(GLOBAL PROPERTY ${target}_VIEW ${view})
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} PRIVATE velmo_flags)
  set_property(GLOBAL APPEND PROPERTY VELMO_LIBRARIES ${target})
endfunction()
