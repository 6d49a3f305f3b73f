# SPDX-License-Identifier: Apache-2.0
# Provides GTest::gtest and GTest::gtest_main (and the gmock targets) for
# the native tests. A native build uses the installed GoogleTest; a cross
# build compiles it from source for the target, since the installed
# libraries are built for this machine only.
if(TARGET GTest::gtest_main)
  return()
endif()

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

set(KESTRUNE_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest source tree compiled for cross targets (Debian package googletest)")
if(NOT EXISTS "${KESTRUNE_GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt")
  message(FATAL_ERROR
    "No GoogleTest sources in KESTRUNE_GOOGLETEST_SOURCE_DIR=${KESTRUNE_GOOGLETEST_SOURCE_DIR}; "
    "install the googletest package or point the variable at a GoogleTest source tree.")
endif()

# Cache entries, so the subproject's option() calls keep them.
set(INSTALL_GTEST OFF CACHE BOOL "Install GoogleTest with the project")
set(gtest_disable_pthreads OFF CACHE BOOL "Build GoogleTest without pthreads")
# Only what a test links is built.
add_subdirectory(${KESTRUNE_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Not this project's code: sanitized builds compile it plainly, at -O1
# without debug information (instrumented, gtest-all.cc takes five times as
# long, and GCC 12's -fsanitize=undefined warns about a null "%s" in
# gtest.cc).
if(KESTRUNE_SANITIZED)
  foreach(gtest_target gtest gtest_main)
    get_target_property(gtest_options ${gtest_target} COMPILE_OPTIONS)
    list(FILTER gtest_options EXCLUDE REGEX "^-f(no-)?sanitize")
    set_target_properties(${gtest_target} PROPERTIES COMPILE_OPTIONS "${gtest_options};-O1;-g0")
  endforeach()
endif()
