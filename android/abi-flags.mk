# SPDX-License-Identifier: Apache-2.0
# Compiler and linker flags for the Android ABIs, in one place for both
# builds: the ndk-build driver (android/ndk-build/) includes this file, and
# the CMake toolchain files (cmake/toolchains/android-*.cmake) print the
# same values through its android-flags goal:
#   make -s -f android/abi-flags.mk android-flags android_abi=x86 android_api=16
#
# Inputs:
#   android_abi       armeabi, armeabi-v7a, arm64-v8a, x86, x86_64 or riscv64
#   android_api       the minimum API level asked for; raised to the ABI's
#                     oldest level here (armeabi 8, armeabi-v7a and x86 16,
#                     arm64-v8a and x86_64 21, riscv64 35)
#   android_arm_neon  true (default) or false: armeabi-v7a with NEON, or
#                     VFPv3-D16 without it
# Everything is evaluated when used, so one make run can build several ABIs.

android_abis := armeabi armeabi-v7a arm64-v8a x86 x86_64 riscv64

# clang's Android target triples (the API level is appended) and the oldest
# API level each ABI is built for.
android_triple.armeabi := armv5te-linux-androideabi
android_triple.armeabi-v7a := armv7a-linux-androideabi
android_triple.arm64-v8a := aarch64-linux-android
android_triple.x86 := i686-linux-android
android_triple.x86_64 := x86_64-linux-android
android_triple.riscv64 := riscv64-linux-android
android_oldest_api.armeabi := 8
android_oldest_api.armeabi-v7a := 16
android_oldest_api.arm64-v8a := 21
android_oldest_api.x86 := 16
android_oldest_api.x86_64 := 21
android_oldest_api.riscv64 := 35

# The ABIs' instruction-set floors, spelled out rather than left to clang's
# defaults. armeabi-v7a passes floats in core registers (softfp) whatever
# the FPU; riscv64 is RVA22 with the vector extension, as Android requires. On x86, clang's <xmmintrin.h> pulls in <mm_malloc.h>, which needs
# the C library's <stdlib.h>; there are no bionic headers here and the
# library uses no _mm_malloc, so that header is marked as already read.
android_abi_cflags.armeabi := -march=armv5te -mfloat-abi=soft
android_abi_cflags.armeabi-v7a := -march=armv7-a -mfloat-abi=softfp
android_abi_cflags.arm64-v8a :=
android_abi_cflags.x86 := -march=i686 -mssse3 -mstackrealign -D__MM_MALLOC_H
android_abi_cflags.x86_64 := -msse4.2 -mpopcnt -D__MM_MALLOC_H
android_abi_cflags.riscv64 := -march=rv64gcv_zba_zbb_zbs
android_neon_cflags.armeabi-v7a := -mfpu=neon
android_vfp_cflags.armeabi-v7a := -mfpu=vfpv3-d16
# Instruction sets of the 32-bit ARM ABIs: Thumb unless a build asks for ARM.
android_thumb_cflags.armeabi := -mthumb
android_thumb_cflags.armeabi-v7a := -mthumb
android_arm_cflags.armeabi := -marm
android_arm_cflags.armeabi-v7a := -marm

# The linker's part. 64-bit devices may use 16 KiB pages; the NDK links
# armeabi-v7a with the Cortex-A8 erratum workaround.
android_abi_ldflags.armeabi-v7a := -Wl,--fix-cortex-a8
android_abi_ldflags.arm64-v8a := -Wl,-z,max-page-size=16384
android_abi_ldflags.x86_64 := -Wl,-z,max-page-size=16384
# clang 14 does not yet look in an NDK sysroot's per-level folder for riscv64.
android_abi_ldflags.riscv64 = -Wl,-z,max-page-size=16384 -Wl,-L=/usr/lib/riscv64-linux-android/$(android_level)
# Compiler helpers: ARMv5TE has no FPU and no divide instruction, so it
# needs the soft-float and division routines, which the NDK took from
# libgcc. The other ABIs link without any.
android_helper_gcc.armeabi := arm-linux-gnueabi-gcc

# Every ABI: the platform's headers from Debian's packages instead of a
# sysroot's (-nostdlibinc keeps clang's own headers), no C library or start
# files (the link uses the generated stubs of android/stubs/), lld, and the
# NDK's release optimisation levels: -O2, and -Oz for Thumb code.
android_common_cflags := -fPIC -DANDROID -nostdlibinc -isystem /usr/include/android \
  -isystem /usr/include/android/nativehelper
android_release_cflags := -O2 -DNDEBUG
android_thumb_release_cflags := -Oz -DNDEBUG
android_common_ldflags := -fuse-ld=lld -nostdlib -Wl,--build-id=sha1

# --- Values for the ABI in android_abi --------------------------------------
android_known_abi = $(or $(filter $(android_abis),$(android_abi)),$(error unknown Android ABI \
  '$(android_abi)': one of $(android_abis)))
android_arm_neon ?= true
android_oldest_api = $(android_oldest_api.$(android_known_abi))
android_api_level = $(shell api='$(or $(android_api),0)'; if expr "$$api" : '[0-9][0-9]*$$' >/dev/null; \
  then if [ "$$api" -gt $(android_oldest_api) ]; then echo "$$api"; else echo $(android_oldest_api); fi; \
  else echo bad; fi)
android_level = $(if $(filter bad,$(android_api_level)),$(error API level '$(android_api)' is not a \
  number),$(android_api_level))
# clang's --target, e.g. armv7a-linux-androideabi16.
android_target = $(android_triple.$(android_known_abi))$(android_level)
android_cflags = $(android_abi_cflags.$(android_known_abi)) \
  $(if $(filter false,$(android_arm_neon)),$(android_vfp_cflags.$(android_abi)),$(android_neon_cflags.$(android_abi))) \
  $(android_common_cflags)
android_thumb_cflags = $(android_thumb_cflags.$(android_known_abi))
# The release level of code in state $1 (thumb or arm): Thumb only exists on
# the 32-bit ARM ABIs.
android_release_cflags_for = $(if $(and $(filter thumb,$1),$(android_thumb_cflags.$(android_known_abi))),$(android_thumb_release_cflags),$(android_release_cflags))
android_arm_cflags = $(android_arm_cflags.$(android_known_abi))
android_neon_cflags = $(android_neon_cflags.$(android_known_abi))
# Android's loader reads only DT_HASH before API 23, DT_GNU_HASH from then on.
android_hash_style = $(shell [ $(android_level) -lt 23 ] && echo both || echo gnu)
android_ldflags = $(android_common_ldflags) -Wl,--hash-style=$(android_hash_style) \
  $(android_abi_ldflags.$(android_known_abi))
# Libraries after the module's own: the C library only when something uses
# it, then the compiler helpers.
android_helper_library = $(if $(android_helper_gcc.$(android_known_abi)),$(or $(wildcard $(shell \
  $(android_helper_gcc.$(android_abi)) -print-libgcc-file-name 2>/dev/null)),$(error no libgcc.a from \
  $(android_helper_gcc.$(android_abi)); install gcc-$(android_helper_gcc.$(android_abi):-gcc=))))
android_ldlibs = -Wl,--as-needed -lc $(android_helper_library)

.PHONY: android-flags
android-flags:
	@printf '%s\n' 'target=$(android_target)' 'level=$(android_level)' 'cflags=$(strip $(android_cflags))' \
	  'thumb_cflags=$(android_thumb_cflags)' 'arm_cflags=$(android_arm_cflags)' \
	  'release_cflags=$(call android_release_cflags_for,arm)' \
	  'thumb_release_cflags=$(call android_release_cflags_for,thumb)' 'ldflags=$(strip $(android_ldflags))' \
	  'ldlibs=$(strip $(android_ldlibs))'
