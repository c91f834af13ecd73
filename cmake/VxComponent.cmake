# Compile time is a budget: the record descriptions and test tables share
# heavy standard headers, so components build in unity batches with a
# precompiled set of the common headers.
option(VX_UNITY "Build components in unity batches" OFF)
function(vx_compile_budget target)
  if(VX_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  endif()
  target_precompile_headers(${target} PRIVATE <expected> <filesystem> <map> <optional> <string>
                            <string_view> <variant> <vector>)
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
    vx_compile_budget(${target})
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
    vx_compile_budget(${target}_tests)
    target_precompile_headers(${target}_tests PRIVATE <gtest/gtest.h>)
    target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                                       ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    target_link_libraries(${target}_tests PRIVATE ${target} ${VX_TEST_DEPS} GTest::gtest
                                                  GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${target}_tests DISCOVERY_TIMEOUT 60
                         PROPERTIES ENVIRONMENT "VX_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  endif()
endfunction()
