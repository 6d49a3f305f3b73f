# SPDX-License-Identifier: Apache-2.0
# Debian's GCC cross compilers for a Linux target that stands in for an
# Android ABI in the tests (the "linux." lines of android/abis.txt):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/linux-cross.cmake -DKESTRUNE_LINUX_TARGET=armel ...
# CTest runs every test program under qemu user-mode emulation on the ABI's
# oldest CPU, so an instruction the ABI lacks traps instead of passing
# unnoticed. KESTRUNE_TEST_CPUS lists that CPU and the wider ones the kernel
# tests run on again; KESTRUNE_QEMU_COMMAND, followed by -cpu NAME, runs a
# program on any of them.
set(kestrune_root ${CMAKE_CURRENT_LIST_DIR}/../..)
include(${kestrune_root}/jni/ReadFacts.cmake)
kestrune_read_facts(${kestrune_root}/android/abis.txt KESTRUNE_TABLE_)

set(KESTRUNE_LINUX_TARGET "" CACHE STRING "Linux cross target: one of ${KESTRUNE_TABLE_linux_targets}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KESTRUNE_LINUX_TARGET)
if(NOT KESTRUNE_LINUX_TARGET IN_LIST KESTRUNE_TABLE_linux_targets)
  message(FATAL_ERROR "KESTRUNE_LINUX_TARGET='${KESTRUNE_LINUX_TARGET}' is not one of ${KESTRUNE_TABLE_linux_targets}")
endif()
set(kestrune_linux linux.${KESTRUNE_LINUX_TARGET})
set(kestrune_triple ${KESTRUNE_TABLE_${kestrune_linux}.triple})
# The Android ABI it stands for, and the ELF checks' name for it.
set(KESTRUNE_TARGET_ABI ${KESTRUNE_TABLE_${kestrune_linux}.abi})
set(KESTRUNE_TARGET_KIND ${KESTRUNE_TABLE_${kestrune_linux}.kind})
if(KESTRUNE_TABLE_${kestrune_linux}.static_tests STREQUAL "yes")
  set(KESTRUNE_STATIC_TEST_PROGRAMS ON)
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${KESTRUNE_TABLE_abi.${KESTRUNE_TARGET_ABI}.processor})
set(CMAKE_C_COMPILER ${kestrune_triple}-gcc)
set(CMAKE_CXX_COMPILER ${kestrune_triple}-g++)
list(JOIN KESTRUNE_TABLE_${kestrune_linux}.cflags " " kestrune_cflags)
set(CMAKE_C_FLAGS_INIT "${kestrune_cflags}")
set(CMAKE_CXX_FLAGS_INIT "${kestrune_cflags}")

# Debian's multiarch cross packages keep the target's libraries here.
set(KESTRUNE_CROSS_SYSROOT /usr/${kestrune_triple})
set(CMAKE_FIND_ROOT_PATH ${KESTRUNE_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(KESTRUNE_TEST_CPUS ${KESTRUNE_TABLE_abi.${KESTRUNE_TARGET_ABI}.cpus})
find_program(KESTRUNE_CROSS_QEMU_PROGRAM ${KESTRUNE_TABLE_abi.${KESTRUNE_TARGET_ABI}.qemu})
if(KESTRUNE_CROSS_QEMU_PROGRAM)
  set(KESTRUNE_QEMU_COMMAND ${KESTRUNE_CROSS_QEMU_PROGRAM} -L ${KESTRUNE_CROSS_SYSROOT})
  list(GET KESTRUNE_TEST_CPUS 0 kestrune_oldest_cpu)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTRUNE_QEMU_COMMAND} -cpu ${kestrune_oldest_cpu})
endif()
