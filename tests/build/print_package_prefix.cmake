# SPDX-License-Identifier: Apache-2.0
# cmake -DKESTRUNE_PACKAGE_PREFIX=... -P print_package_prefix.cmake
# Applies the configure step's package-prefix rule alone and prints the
# mangled prefix, or fails with the configure step's message.
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/../../jni/PackagePrefix.cmake)
message("KESTRUNE_JNI_PREFIX=${KESTRUNE_JNI_PREFIX}")
