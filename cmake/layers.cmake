# The module's layers, lowest first: platform (Windows' own header) and bands
# (the third-octave bands) <- data <- model <- design, then beside each other
# splay (auto-splay) and exchange (files), then exports (on exchange) and
# dialog (on both). Each layer is a static library (an INTERFACE library when
# it holds headers only) whose include path holds only its own folders, as
# links in a folder of the build tree; linking a lower layer adds that
# layer's folders. So a layer sees itself and what lies below it, and an
# include of a higher layer's header does not build.
#
# A folder may be nested (host/sums): the include then names it whole
# ("host/sums/band_sums.h").
#
#   ksr_layer(<target> <folder>...)

function(ksr_layer target)
  set(include_dir ${PROJECT_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${include_dir})
  file(MAKE_DIRECTORY ${include_dir})
  foreach(folder IN LISTS ARGN)
    cmake_path(GET folder PARENT_PATH parent)
    file(MAKE_DIRECTORY ${include_dir}/${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${include_dir}/${folder} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${include_dir})
  else()
    target_include_directories(${target} PUBLIC ${include_dir})
  endif()
endfunction()
