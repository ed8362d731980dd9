# Shared compile settings for every target of the tree.
include(GNUInstallDirs)
add_compile_options(-Wall -Wextra)

# The build switches reach the code as constants of one generated header, pebbla_build_switches.h, so a
# switched-off branch still compiles; code that must be absent from the delivered build is left out by
# the CMake lists testing the same options.
if(PEBBLA_DEVELOPER_HARNESS AND NOT PEBBLA_DEVELOPER_BUILD)
  message(FATAL_ERROR "PEBBLA_DEVELOPER_HARNESS needs PEBBLA_DEVELOPER_BUILD")
endif()
foreach(switch DEVELOPER_BUILD DEVELOPER_HARNESS)
  if(PEBBLA_${switch})
    set(PEBBLA_${switch}_VALUE true)
  else()
    set(PEBBLA_${switch}_VALUE false)
  endif()
endforeach()
# The overrides become a C++ string literal: quotes and backslashes cannot break out of it.
string(REPLACE "\\" "\\\\" PEBBLA_ACCESSIBILITY_OVERRIDES_VALUE "${PEBBLA_ACCESSIBILITY_OVERRIDES}")
string(REPLACE "\"" "\\\"" PEBBLA_ACCESSIBILITY_OVERRIDES_VALUE "${PEBBLA_ACCESSIBILITY_OVERRIDES_VALUE}")
# A member name or nothing: anything else would be read as pass, silently.
if(NOT PEBBLA_DEV_AUTH_OUTCOME MATCHES "^(|pass|cancel|notConfigured|lockedOut)$")
  message(FATAL_ERROR "PEBBLA_DEV_AUTH_OUTCOME must be empty, pass, cancel, notConfigured or lockedOut")
endif()
set(PEBBLA_DEV_AUTH_OUTCOME_VALUE "${PEBBLA_DEV_AUTH_OUTCOME}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/pebbla_build_switches.h.in
  ${PROJECT_BINARY_DIR}/generated/pebbla_build_switches.h @ONLY)
include_directories(${PROJECT_BINARY_DIR}/generated)

if(PEBBLA_SANITIZE)
  # -O1 keeps the sanitized developer build fast enough for the whole suite; halting on the first
  # undefined-behaviour report makes it a test failure rather than a line in the log.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1)
  add_link_options(-fsanitize=address,undefined)
  # clang 14 cannot emit the function-type check's prologue beside libFuzzer's coverage in a coroutine
  # ("Cannot represent a difference across sections"), so the fuzz build goes without that one check.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND CMAKE_CXX_FLAGS MATCHES "fuzzer-no-link")
    add_compile_options(-fno-sanitize=function)
  endif()
endif()

# pebbla_library(NAME [SHARED] SOURCES ... [LIBS ...]): the static library of one folder; SHARED makes it
# a shared library whose symbols are all visible, for code that must exist once in the process.
function(pebbla_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET default VISIBILITY_INLINES_HIDDEN OFF)
    install(TARGETS ${name} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pebbla)
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()
