# Layers the build enforces.
#
# No target has the source root on its include path. Instead each library makes its own
# folder includable ("platform/files.h") through an include root of its own in the build
# tree: a folder holding a link to the source folder, or links to a few of its headers
# only. The root is a usage requirement of the library, so a target can include exactly
# the folders of what it links, directly or through the libraries it links: the link
# graph of design.md is the include graph, and an include from a folder a target does not
# link (the solver including "document/...") fails to compile. Qt's headers come only with
# the Qt targets, so code that does not link Qt cannot include it either.
#
#   quav_layer(<target> [FOLDER <dir>] [HEADERS <file>...] [USES <target>...])
#
#   FOLDER   the folder the target's sources live in, as it is named in includes
#            (default: the folder of the calling CMakeLists.txt, relative to the source root)
#   HEADERS  expose only these files of the folder (the solver's byte-code header, the
#            exported call's declaration), not the whole folder
#   USES     libraries the target links publicly: what it, and what links it, may include
#
# A program's root is private; a library's is public (an INTERFACE library's is its
# interface). Tests and benchmarks are not layered: they include from the source root.
# A new folder (workbench/, ui/) calls it from its CMakeLists.txt, for example
#   add_library(workbench STATIC ...)
#   quav_layer(workbench USES quavcore qvrun)

function(quav_layer target)
  cmake_parse_arguments(L "" "FOLDER" "HEADERS;USES" ${ARGN})
  if(NOT L_FOLDER)
    file(RELATIVE_PATH L_FOLDER ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${root})
  if(L_HEADERS)
    file(MAKE_DIRECTORY ${root}/${L_FOLDER})
    foreach(h IN LISTS L_HEADERS)
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${L_FOLDER}/${h} ${root}/${L_FOLDER}/${h} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${L_FOLDER} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${L_FOLDER} ${root}/${L_FOLDER} SYMBOLIC)
  endif()

  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(kind STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope} ${root})
  if(L_USES)
    if(scope STREQUAL "PRIVATE")
      target_link_libraries(${target} PRIVATE ${L_USES})
    else()
      target_link_libraries(${target} ${scope} ${L_USES})
    endif()
  endif()
endfunction()
