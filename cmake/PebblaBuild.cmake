# Shared compile settings for every target of the tree.
add_compile_options(-Wall -Wextra)

if(PEBBLA_DEV_HARNESS)
  add_compile_definitions(PEBBLA_DEV_HARNESS=1)
endif()

if(PEBBLA_SANITIZE)
  # -O1 keeps the sanitized developer build fast enough for the whole suite; halting on the first
  # undefined-behaviour report makes it a test failure rather than a line in the log.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1)
  add_link_options(-fsanitize=address,undefined)
endif()

# pebbla_library(NAME SOURCES ... [LIBS ...]): the static library of one folder.
function(pebbla_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()
