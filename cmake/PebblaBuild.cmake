# Shared compile settings for every target of the tree.
include(GNUInstallDirs)
add_compile_options(-Wall -Wextra)
# A release build gives every function and object a section of its own, so the link drops what nothing
# uses and can place the functions of a start side by side (pebbla_startup_order).
add_compile_options($<$<CONFIG:Release>:-ffunction-sections> $<$<CONFIG:Release>:-fdata-sections>)
# The program's own shared libraries sit in the build tree where they are installed, relative to the
# program (bin/ and lib/pebbla beside each other, like share/pebbla/fonts), so the program and its
# libraries carry the installed, $ORIGIN-relative RUNPATH from the start. A build-tree RUNPATH that
# install rewrites would be padded with a trailing ':' that the loader reads as the current directory: a
# program started from a folder holding a library of the same name would load it.
set(PEBBLA_LIBRARY_DIR "${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/pebbla")
# pebbla_installed_library(TARGET): TARGET is one of the program's shared libraries. Its relative
# relocations are packed (DT_RELR): the loader reads and the process keeps a few KB of them instead of
# hundreds.
function(pebbla_installed_library target)
  target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs $<$<CONFIG:Release>:-Wl,--gc-sections>)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${PEBBLA_LIBRARY_DIR}"
    INSTALL_RPATH "$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pebbla)
endfunction()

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
    pebbla_installed_library(${name})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# pebbla_optimize_for_size(DIRECTORY): the targets defined in DIRECTORY and below it are built for size
# (-Os) in the Release configuration; other configurations keep their own flags.
function(pebbla_optimize_for_size directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Os>)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    pebbla_optimize_for_size("${subdirectory}")
  endforeach()
endfunction()

# pebbla_startup_order(TARGET): in a release build, the functions that a start of the program runs
# (cmake/startup_functions.txt, recorded by scripts/startup-profile.sh) go first in TARGET's code, side
# by side. The kernel maps a library's pages 64 KB at a time as they are first touched; spread over the
# whole library, the megabyte of code a start runs touched nearly every 64 KB of it and kept all of it
# resident. A name the list holds that the code no longer has matches nothing and is harmless.
# Off only for the build that records the list: valgrind attributes no code outside a library's .text
# section to the library.
option(PEBBLA_STARTUP_ORDER "Release builds place the functions of a start first in the App library" ON)
function(pebbla_startup_order target)
  if(NOT PEBBLA_STARTUP_ORDER)
    return()
  endif()
  set(list_file "${PROJECT_SOURCE_DIR}/cmake/startup_functions.txt")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
  file(STRINGS "${list_file}" functions REGEX "^[^#]")
  list(TRANSFORM functions PREPEND "    *(.text.")
  list(TRANSFORM functions APPEND ")")
  list(JOIN functions "\n" patterns)
  set(script "${PROJECT_BINARY_DIR}/generated/startup_order.ld")
  file(CONFIGURE OUTPUT "${script}" CONTENT
    "SECTIONS\n{\n  .text.pebbla_startup :\n  {\n${patterns}\n  }\n}\nINSERT BEFORE .text;\n")
  target_link_options(${target} PRIVATE "$<$<CONFIG:Release>:-Wl,-T,${script}>")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()
