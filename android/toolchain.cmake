# SPDX-License-Identifier: Apache-2.0
# The Android toolchain without an NDK: clang and lld for an Android target
# triple with the facts of android/abis.txt (the same ones the ndk-build
# driver in android/ndk-build/ uses), the platform's headers from Debian's
# packages, and stub libraries generated from platform/stubs/ in place of an
# NDK's sysroot. Used like the NDK's own toolchain file:
#   cmake -DCMAKE_TOOLCHAIN_FILE=android/toolchain.cmake -DANDROID_ABI=arm64-v8a ...
# Settings, named as in the NDK's toolchain file:
#   ANDROID_ABI       one of the abis of android/abis.txt
#   ANDROID_PLATFORM  android-N or N: the minimum API level (default and
#                     floor: the ABI's oldest, android/abis.txt)
#   ANDROID_ARM_MODE  thumb (default) or arm: the 32-bit ARM ABIs' code
#   ANDROID_ARM_NEON  ON (default) or OFF: armeabi-v7a with NEON, or with
#                     VFPv3-D16 only
set(kestrune_root ${CMAKE_CURRENT_LIST_DIR}/..)
include(${kestrune_root}/jni/ReadFacts.cmake)
kestrune_read_facts(${kestrune_root}/android/abis.txt KESTRUNE_TABLE_)

set(ANDROID_ABI "" CACHE STRING "Android ABI: one of ${KESTRUNE_TABLE_abis}")
set(ANDROID_PLATFORM "" CACHE STRING "Minimum Android API level, android-N or N")
set(ANDROID_ARM_MODE thumb CACHE STRING "Instruction set of the 32-bit ARM ABIs: thumb or arm")
set(ANDROID_ARM_NEON ON CACHE BOOL "armeabi-v7a with NEON (OFF: VFPv3-D16 only)")
# The compiler checks run in projects of their own, which need the same.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ANDROID_ABI ANDROID_PLATFORM ANDROID_ARM_MODE ANDROID_ARM_NEON)

if(NOT ANDROID_ABI IN_LIST KESTRUNE_TABLE_abis)
  message(FATAL_ERROR "ANDROID_ABI='${ANDROID_ABI}' is not one of ${KESTRUNE_TABLE_abis}")
endif()
macro(kestrune_abi_fact out field)
  set(${out} ${KESTRUNE_TABLE_abi.${ANDROID_ABI}.${field}})
endmacro()
kestrune_abi_fact(kestrune_modes modes)
if(NOT ANDROID_ARM_MODE MATCHES "^(thumb|arm)$")
  message(FATAL_ERROR "ANDROID_ARM_MODE='${ANDROID_ARM_MODE}' is neither thumb nor arm")
endif()

# The API level: the one asked for, raised to the ABI's oldest.
kestrune_abi_fact(kestrune_oldest_api api)
string(REGEX REPLACE "^android-" "" kestrune_api "${ANDROID_PLATFORM}")
if(kestrune_api STREQUAL "")
  set(kestrune_api ${kestrune_oldest_api})
elseif(NOT kestrune_api MATCHES "^[0-9]+$")
  message(FATAL_ERROR "ANDROID_PLATFORM='${ANDROID_PLATFORM}': the API level is not a number")
elseif(kestrune_api LESS kestrune_oldest_api)
  set(kestrune_api ${kestrune_oldest_api})
endif()
kestrune_abi_fact(kestrune_triple triple)
set(kestrune_target ${kestrune_triple}${kestrune_api})

# Compile flags: the NDK's, the ABI's instruction set (and FPU), the state of
# 32-bit ARM code, and the stand-in sysroot's.
kestrune_abi_fact(kestrune_cflags cflags)
if(ANDROID_ARM_NEON)
  kestrune_abi_fact(kestrune_fpu_cflags neon_cflags)
else()
  kestrune_abi_fact(kestrune_fpu_cflags vfp_cflags)
endif()
set(kestrune_mode_cflags "")
set(kestrune_release_cflags ${KESTRUNE_TABLE_ndk.release_cflags})
if(kestrune_modes)
  if(ANDROID_ARM_MODE STREQUAL "thumb")
    set(kestrune_mode_cflags -mthumb)
    set(kestrune_release_cflags ${KESTRUNE_TABLE_ndk.thumb_release_cflags})
  else()
    set(kestrune_mode_cflags -marm)
  endif()
endif()
set(kestrune_all_cflags ${KESTRUNE_TABLE_ndk.cflags} ${kestrune_cflags} ${kestrune_fpu_cflags} ${kestrune_mode_cflags}
    ${KESTRUNE_TABLE_sysroot.cflags} ${KESTRUNE_TABLE_sysroot.${ANDROID_ABI}.cflags})

# Link flags: the NDK's (and those it adds below API 29, and with no C++
# runtime), the stand-in sysroot's, the hash table Android's loader reads
# (only DT_HASH before API 23, DT_GNU_HASH from then on) and the ABI's own.
if(kestrune_api LESS 23)
  set(kestrune_hash_style both)
else()
  set(kestrune_hash_style gnu)
endif()
# The stub sysroot, generated into the build folder (below). clang 14 does
# not look in the sysroot's per-level folder for every triple (riscv64), so
# that folder is named for the libraries (-L=, in the sysroot) and for the
# start files (-B).
kestrune_abi_fact(kestrune_ldflags ldflags)
set(kestrune_sysroot ${CMAKE_BINARY_DIR}/android-sysroot)
string(REGEX REPLACE "^arm.*-linux-androideabi$" "arm-linux-androideabi" kestrune_lib_folder ${kestrune_triple})
set(kestrune_level_folder /usr/lib/${kestrune_lib_folder}/${kestrune_api})
set(kestrune_level_ldflags "")
if(kestrune_api LESS 29)
  set(kestrune_level_ldflags ${KESTRUNE_TABLE_ndk.below_api29_ldflags})
endif()
set(kestrune_all_ldflags ${KESTRUNE_TABLE_ndk.ldflags} ${kestrune_level_ldflags} ${KESTRUNE_TABLE_ndk.stl_none_ldflags}
    -Wl,-L=${kestrune_level_folder} -B${kestrune_sysroot}${kestrune_level_folder}
    -Wl,--hash-style=${kestrune_hash_style} ${kestrune_ldflags})
# Libraries after the module's own: the C library only when something uses
# it, then the compiler helpers.
set(kestrune_ldlibs ${KESTRUNE_TABLE_ndk.ldlibs})
kestrune_abi_fact(kestrune_helper_gcc helper_gcc)
if(kestrune_helper_gcc)
  execute_process(COMMAND ${kestrune_helper_gcc} -print-libgcc-file-name
                  OUTPUT_VARIABLE kestrune_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT kestrune_libgcc OR NOT EXISTS "${kestrune_libgcc}")
    string(REGEX REPLACE "-gcc$" "" kestrune_helper_triple "${kestrune_helper_gcc}")
    message(FATAL_ERROR "no libgcc.a from ${kestrune_helper_gcc}; install gcc-${kestrune_helper_triple}")
  endif()
  list(APPEND kestrune_ldlibs ${kestrune_libgcc})
endif()

# What the project's CMakeLists.txt reads to take its Android road, as with
# the NDK's toolchain; and, for what this project builds besides the library
# (tools/selftest), that this is its own toolchain and what it links with.
set(ANDROID TRUE)
set(KESTRUNE_ANDROID_STANDIN TRUE)
set(ANDROID_PLATFORM_LEVEL ${kestrune_api})
set(CMAKE_SYSTEM_NAME Linux)
kestrune_abi_fact(CMAKE_SYSTEM_PROCESSOR processor)

list(JOIN kestrune_all_cflags " " kestrune_all_cflags)
list(JOIN kestrune_release_cflags " " kestrune_release_cflags)
list(JOIN KESTRUNE_TABLE_ndk.debug_cflags " " kestrune_debug_cflags)
list(JOIN kestrune_all_ldflags " " kestrune_all_ldflags)
list(JOIN kestrune_ldlibs " " kestrune_ldlibs)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${kestrune_target})
set(CMAKE_CXX_COMPILER_TARGET ${kestrune_target})
foreach(lang C CXX)
  set(CMAKE_${lang}_FLAGS_INIT "${kestrune_all_cflags}")
  set(CMAKE_${lang}_FLAGS_RELEASE "${kestrune_release_cflags}" CACHE STRING
      "Flags for release builds: the NDK's optimisation level")
  set(CMAKE_${lang}_FLAGS_DEBUG "${kestrune_debug_cflags}" CACHE STRING "Flags for debug builds: the NDK's")
  set(CMAKE_${lang}_STANDARD_LIBRARIES_INIT "${kestrune_ldlibs}")
endforeach()
# CMake passes the compile flags to the link too, where -nostdlibinc has
# nothing to do.
set(KESTRUNE_ANDROID_LDFLAGS "${kestrune_all_ldflags}")
set(KESTRUNE_ANDROID_LDLIBS "${kestrune_ldlibs}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${kestrune_all_ldflags} -Qunused-arguments")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${kestrune_all_ldflags} -Qunused-arguments")
# Nothing here can link an executable (no C library, no executable's start
# files).
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The stub libraries, generated once per configure into the build folder
# and found by clang where an NDK sysroot keeps them.
get_property(kestrune_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT kestrune_in_try_compile)
  set(CMAKE_SYSROOT_LINK ${kestrune_sysroot})
  execute_process(
    COMMAND bash ${kestrune_root}/platform/stubs/generate.sh --target ${kestrune_target}
            --sysroot ${CMAKE_SYSROOT_LINK}
    RESULT_VARIABLE kestrune_stubs_status)
  if(NOT kestrune_stubs_status EQUAL 0)
    message(FATAL_ERROR "platform/stubs/generate.sh failed for ${kestrune_target}")
  endif()
endif()

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
