# Compile time is a budget. Three things keep it small as the records grow:
# unity batches (the heavy standard and record-engine templates are compiled
# once per batch instead of once per file), one precompiled header per kind of
# target built by a neutral target and reused by all the others, and test code
# compiled without optimisation (it only calls into the libraries).
option(VX_UNITY "Build components in unity batches" ON)
# Bigger batches compile less in all but rebuild more after an edit. Every
# preset takes the same size, so that what CI compiles is what a developer
# compiles: a file that leans on a neighbour's includes fails everywhere.
set(VX_UNITY_BATCH 32 CACHE STRING "Files per unity batch")
set(VX_TEST_OPTIMIZE "-O0" CACHE STRING "Optimisation flags for test code")
# Test tables build records with designated initialisers that leave the other
# fields at their defaults on purpose; g++ 12 warns about every such field.
set(VX_TEST_WARNINGS -Wno-missing-field-initializers)

set(vx_pch_common <algorithm> <array> <chrono> <cstdint> <expected> <filesystem> <functional>
    <map> <memory> <optional> <set> <string> <string_view> <utility> <variant> <vector>
    <fmt/format.h>)
set(_vx_pch_src ${CMAKE_BINARY_DIR}/generated/vx_pch.cpp)
file(CONFIGURE OUTPUT ${_vx_pch_src} CONTENT "// The neutral translation unit the shared precompiled headers are built for.\n")

# The library kind: every component's sources reuse it.
add_library(vx_pch OBJECT ${_vx_pch_src})
target_link_libraries(vx_pch PRIVATE fmt::fmt)
target_precompile_headers(vx_pch PRIVATE ${vx_pch_common})

# The test kind: the same headers and GoogleTest, at the tests' optimisation.
add_library(vx_pch_tests OBJECT ${_vx_pch_src})
target_link_libraries(vx_pch_tests PRIVATE fmt::fmt GTest::gtest GTest::gmock)
target_compile_options(vx_pch_tests PRIVATE ${VX_TEST_OPTIMIZE} ${VX_TEST_WARNINGS})
target_precompile_headers(vx_pch_tests PRIVATE ${vx_pch_common} <gtest/gtest.h> <gmock/gmock.h>
                          <fstream> <sstream> <thread>)

function(vx_compile_budget target kind)
  if(VX_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VX_UNITY_BATCH})
  endif()
  if(kind STREQUAL "tests")
    target_compile_options(${target} PRIVATE ${VX_TEST_OPTIMIZE} ${VX_TEST_WARNINGS})
    target_precompile_headers(${target} REUSE_FROM vx_pch_tests)
  else()
    target_precompile_headers(${target} REUSE_FROM vx_pch)
  endif()
endfunction()

# Tests find their committed fixtures ("golden" files beside them) through
# one generated definition per test program, so that no path is baked into
# the other objects and a compiler cache can share them between clones.
function(vx_test_source_dir target dir)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}_source_dir.cpp)
  file(CONFIGURE OUTPUT ${out} CONTENT
       "#include \"vx_test/source_dir.hpp\"\nnamespace vx_test {\nstd::filesystem::path source_dir() { return \"${dir}\"; }\n}  // namespace vx_test\n")
  target_sources(${target} PRIVATE ${out})
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/testing/include)
endfunction()

# vx_component(<dir-name> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...])
#
# A component is a directory with include/<target>/, src/ and tests/. Sources
# and tests are picked up by glob so that adding a module never means editing
# the build; CONFIGURE_DEPENDS re-globs on every build.
function(vx_component dir)
  cmake_parse_arguments(VX "" "" "PUBLIC_DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  string(REPLACE "-" "_" target ${dir})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  if(srcs)
    add_library(${target} STATIC ${srcs})
    vx_compile_budget(${target} library)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                         PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${VX_PUBLIC_DEPS} PRIVATE ${VX_PRIVATE_DEPS})
  else()
    # A component whose first module has not been written yet.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${VX_PUBLIC_DEPS})
  endif()

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tests)
    add_executable(${target}_tests ${tests})
    vx_compile_budget(${target}_tests tests)
    vx_test_source_dir(${target}_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                       ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(${target}_tests PRIVATE ${target} ${VX_TEST_DEPS} vx_test_made_once
                                                  GTest::gtest GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${target}_tests DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "VX_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  endif()
endfunction()

# vx_embed_texts(<target> <namespace> name=relative/path ...)
#
# Compiles files in as `std::string_view <namespace>::<name>()`, byte for
# byte. A change to a file re-runs the configure step.
function(vx_embed_texts target ns)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}_texts.cpp)
  set(body "#include <string_view>\nnamespace ${ns} {\n")
  foreach(pair ${ARGN})
    string(REPLACE "=" ";" parts ${pair})
    list(GET parts 0 name)
    list(GET parts 1 file)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(READ ${path} hex HEX)
    file(SIZE ${path} size)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND body "namespace {\nconstexpr unsigned char k_${name}[] = {${bytes} 0};\n}\n"
           "std::string_view ${name}() {\n"
           "  return {reinterpret_cast<const char*>(k_${name}), ${size}};\n}\n")
  endforeach()
  string(APPEND body "}  // namespace ${ns}\n")
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL body)
    file(WRITE ${out} "${body}")
  endif()
  target_sources(${target} PRIVATE ${out})
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
endfunction()
