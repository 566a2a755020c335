# Shared compile settings and helpers for the project's targets.

add_library(hunt_options INTERFACE)
target_compile_options(hunt_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wno-missing-field-initializers)
if(HUNT_WERROR)
  target_compile_options(hunt_options INTERFACE -Werror)
endif()
if(HUNT_SANITIZE)
  target_compile_options(hunt_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(hunt_options INTERFACE -fsanitize=address,undefined)
endif()
if(HUNT_FUZZ)
  # Coverage for libFuzzer in every library; only the fuzz targets link its main().
  target_compile_options(hunt_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
# Sources include from the repository root: "engine/core/object.hpp".
target_include_directories(hunt_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_definitions(hunt_options INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL
  HUNT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# hunt_library(NAME DIRS dir... DEPS target...): a static library of every .cpp under DIRS.
function(hunt_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE hunt_options ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC hunt_options ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/engine/core/pch.hpp)
endfunction()
