# SPDX-License-Identifier: Apache-2.0
# Just what the NDK's toolchain file tells a project, with none of its
# flags: ANDROID, ANDROID_ABI and the compilers, unchecked. Configuring
# jni/CMakeLists.txt with it leaves in the generated build only the flags
# the description adds on its own (check_description_flags.sh).
set(ANDROID TRUE)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_FORCED TRUE)
set(CMAKE_CXX_COMPILER_FORCED TRUE)
foreach(lang C CXX)
  foreach(config DEBUG RELEASE)
    set(CMAKE_${lang}_FLAGS_${config} "" CACHE STRING "")
  endforeach()
endforeach()
