# Embedding resource files into a program or shared library.
#
#   kmo_embed_resources(<target> LIST <list file> [BASE <folder>] [NAME <name>])
#
# The list names one file per line: its absolute path inside the container,
# blanks, then the file (relative paths from BASE, the source root by
# default). Lines starting with "#" are comments. At build time the resource
# packer (tools/resource_packer) writes the container and a small generated
# source that links it into <target>, where the resource file system finds
# it ("win32res" mount). Give the target that is the final module (an
# executable or a shared library): an object in a static library that
# nothing references would be dropped by the linker.
include_guard(GLOBAL)

function(kmo_embed_resources target)
  cmake_parse_arguments(A "" "LIST;BASE;NAME" "" ${ARGN})
  if(NOT A_LIST)
    message(FATAL_ERROR "kmo_embed_resources: LIST is required")
  endif()
  get_filename_component(list_file ${A_LIST} ABSOLUTE)
  if(NOT A_BASE)
    set(A_BASE ${PROJECT_SOURCE_DIR})
  endif()
  if(NOT A_NAME)
    get_filename_component(A_NAME ${list_file} NAME_WE)
  endif()
  string(MAKE_C_IDENTIFIER "${target}_${A_NAME}" id)

  # The listed files are dependencies of the container; the list itself is
  # read again whenever it changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list_file})
  file(STRINGS ${list_file} lines)
  set(deps ${list_file})
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    if(NOT line MATCHES "^([^ \t]+)[ \t]+(.+)$")
      message(FATAL_ERROR "${list_file}: a line needs a resource path and a file: ${line}")
    endif()
    set(file ${CMAKE_MATCH_2})
    if(NOT IS_ABSOLUTE ${file})
      set(file ${A_BASE}/${file})
    endif()
    list(APPEND deps ${file})
  endforeach()

  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/resources)
  set(container ${out_dir}/${id}.qvvf)
  set(source ${out_dir}/${id}_container.cpp)
  add_custom_command(
    OUTPUT ${container} ${source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND resource_packer ${list_file} ${A_BASE} ${container} ${source} ${id}
    DEPENDS resource_packer ${deps}
    COMMENT "Packing resources of ${list_file}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source} ${container})
endfunction()

# kmo_texture_container(OUTPUT <file> SOURCE <file> [DPI <n> | SIZE <w>x<h>]
#                       [QUALITY fast|normal|best] [LEVELS | TEXELS])
#
# Converts a picture (PNG or anything stb_image reads, or an SVG document
# rasterised at DPI n, 96 by default, or fitted into w x h) into a
# compressed texture container of BC7 blocks at build time
# (tools/texture_container; Best unless told otherwise), with LEVELS
# followed by the reduced levels of the picture, with TEXELS by its
# decoded texels and their reduced levels. A resource list of
# kmo_embed_resources may name the output; the command runs again when the
# source or the tool changes.
function(kmo_texture_container)
  cmake_parse_arguments(A "LEVELS;TEXELS" "OUTPUT;SOURCE;DPI;SIZE;QUALITY" "" ${ARGN})
  if(NOT A_OUTPUT OR NOT A_SOURCE)
    message(FATAL_ERROR "kmo_texture_container: OUTPUT and SOURCE are required")
  endif()
  if(A_DPI AND A_SIZE)
    message(FATAL_ERROR "kmo_texture_container: DPI and SIZE exclude each other")
  endif()
  get_filename_component(source ${A_SOURCE} ABSOLUTE)
  get_filename_component(output ${A_OUTPUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  get_filename_component(out_dir ${output} DIRECTORY)
  set(options)
  if(A_DPI)
    list(APPEND options --dpi ${A_DPI})
  endif()
  if(A_SIZE)
    list(APPEND options --size ${A_SIZE})
  endif()
  if(A_QUALITY)
    list(APPEND options --quality ${A_QUALITY})
  endif()
  if(A_TEXELS)
    list(APPEND options --texels)
  elseif(A_LEVELS)
    list(APPEND options --levels)
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND texture_container ${options} ${source} ${output}
    DEPENDS texture_container ${source}
    COMMENT "Converting ${A_SOURCE} into a texture container"
    VERBATIM)
endfunction()
