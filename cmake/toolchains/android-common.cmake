# SPDX-License-Identifier: Apache-2.0
# Shared part of the Android toolchain files: clang and lld for an Android
# target triple with the flags of android/abi-flags.mk (the same ones the
# ndk-build driver uses), the platform's headers from Debian's packages, and
# stub libraries generated from android/stubs/ in place of an NDK's sysroot.
# The including file sets ANDROID_ABI. Settings, named as in the NDK's
# toolchain file:
#   ANDROID_PLATFORM  android-N or N: the minimum API level (default and
#                     floor: armeabi 8, armeabi-v7a and x86 16, arm64-v8a
#                     and x86_64 21, riscv64 35)
#   ANDROID_ARM_MODE  thumb (default) or arm: the 32-bit ARM ABIs' code
#   ANDROID_ARM_NEON  ON (default) or OFF: armeabi-v7a with NEON, or with
#                     VFPv3-D16 only
# Release builds use the NDK's levels: -O2, and -Oz for Thumb code.
set(kestrune_root ${CMAKE_CURRENT_LIST_DIR}/../..)

set(ANDROID_PLATFORM "" CACHE STRING "Minimum Android API level, android-N or N")
set(ANDROID_ARM_MODE thumb CACHE STRING "Instruction set of the 32-bit ARM ABIs: thumb or arm")
set(ANDROID_ARM_NEON ON CACHE BOOL "armeabi-v7a with NEON (OFF: VFPv3-D16 only)")
# The compiler checks run in projects of their own, which need the same.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ANDROID_PLATFORM ANDROID_ARM_MODE ANDROID_ARM_NEON)

if(NOT ANDROID_ARM_MODE MATCHES "^(thumb|arm)$")
  message(FATAL_ERROR "ANDROID_ARM_MODE='${ANDROID_ARM_MODE}' is neither thumb nor arm")
endif()
string(REGEX REPLACE "^android-" "" kestrune_api "${ANDROID_PLATFORM}")
if(ANDROID_ARM_NEON)
  set(kestrune_neon true)
else()
  set(kestrune_neon false)
endif()

find_program(KESTRUNE_MAKE NAMES gmake make REQUIRED)
execute_process(
  COMMAND ${KESTRUNE_MAKE} --no-print-directory -s -f ${kestrune_root}/android/abi-flags.mk android-flags
          android_abi=${ANDROID_ABI} android_api=${kestrune_api} android_arm_neon=${kestrune_neon}
  OUTPUT_VARIABLE kestrune_flags ERROR_VARIABLE kestrune_flags_error RESULT_VARIABLE kestrune_flags_status)
if(NOT kestrune_flags_status EQUAL 0)
  message(FATAL_ERROR "android/abi-flags.mk: ${kestrune_flags_error}")
endif()
# key=value lines
string(REGEX MATCHALL "[^\n]+" kestrune_flag_lines "${kestrune_flags}")
foreach(line IN LISTS kestrune_flag_lines)
  string(FIND "${line}" "=" at)
  string(SUBSTRING "${line}" 0 ${at} key)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${line}" ${at} -1 value)
  set(kestrune_android_${key} "${value}")
endforeach()
if(ANDROID_ARM_MODE STREQUAL "arm")
  set(kestrune_mode_cflags "${kestrune_android_arm_cflags}")
  set(kestrune_mode_release_cflags "${kestrune_android_release_cflags}")
else()
  set(kestrune_mode_cflags "${kestrune_android_thumb_cflags}")
  set(kestrune_mode_release_cflags "${kestrune_android_thumb_release_cflags}")
endif()

# What the project's CMakeLists.txt reads to take its Android road, as with
# the NDK's toolchain.
set(ANDROID TRUE)
set(ANDROID_PLATFORM_LEVEL ${kestrune_android_level})
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${KESTRUNE_ANDROID_PROCESSOR})

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${kestrune_android_target})
set(CMAKE_CXX_COMPILER_TARGET ${kestrune_android_target})
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_INIT "${kestrune_android_cflags} ${kestrune_mode_cflags}")
  set(CMAKE_${lang}_FLAGS_RELEASE "${kestrune_mode_release_cflags}" CACHE STRING
      "Flags for release builds: the NDK's optimisation level")
  set(CMAKE_${lang}_STANDARD_LIBRARIES_INIT "${kestrune_android_ldlibs}")
endforeach()
# CMake passes the compile flags to the link too, where -nostdlibinc has
# nothing to do.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${kestrune_android_ldflags} -Qunused-arguments")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${kestrune_android_ldflags} -Qunused-arguments")
# Nothing here can link an executable (no C library, no start files).
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The stub libraries, generated once per configure into the build folder
# and found by clang where an NDK sysroot keeps them.
get_property(kestrune_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT kestrune_in_try_compile)
  set(CMAKE_SYSROOT_LINK ${CMAKE_BINARY_DIR}/android-sysroot)
  execute_process(
    COMMAND bash ${kestrune_root}/android/stubs/generate.sh --target ${kestrune_android_target}
            --sysroot ${CMAKE_SYSROOT_LINK}
    RESULT_VARIABLE kestrune_stubs_status)
  if(NOT kestrune_stubs_status EQUAL 0)
    message(FATAL_ERROR "android/stubs/generate.sh failed for ${kestrune_android_target}")
  endif()
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
