# SPDX-License-Identifier: Apache-2.0
# A small stand-in for ndk-build: runs an Android.mk (jni/Android.mk by
# default) the way ndk-build does and compiles it with clang and lld for
# Android's target triples, with the ABI facts the CMake toolchain file
# uses too (android/abis.txt) and stub platform libraries (platform/stubs/).
#
#   make -f android/ndk-build/build.mk [-j N] [VARIABLE=value...]
#
# What an Android.mk gets, as from ndk-build: my-dir, CLEAR_VARS,
# BUILD_SHARED_LIBRARY, TARGET_ARCH_ABI, TARGET_ARCH, TARGET_PLATFORM; the
# module's LOCAL_MODULE, LOCAL_SRC_FILES (with the .arm and .neon suffixes),
# LOCAL_CPP_EXTENSION, LOCAL_C_INCLUDES, LOCAL_CFLAGS, LOCAL_CPPFLAGS,
# LOCAL_CXXFLAGS, LOCAL_LDFLAGS, LOCAL_LDLIBS, LOCAL_ARM_MODE (thumb, arm),
# LOCAL_ARM_NEON (true, false) and LOCAL_ADDITIONAL_DEPENDENCIES. Settings:
#   NDK_PROJECT_PATH    the project (default: the current folder)
#   APP_BUILD_SCRIPT    default $(NDK_PROJECT_PATH)/jni/Android.mk
#   NDK_APPLICATION_MK  default $(NDK_PROJECT_PATH)/jni/Application.mk, which
#                       gives APP_ABI, APP_PLATFORM, APP_STL, APP_OPTIM
#   APP_ABI             ABIs to build, or all
#   APP_PLATFORM        android-N: the minimum API level (raised to each
#                       ABI's oldest, as ndk-build does: see abis.txt)
#   APP_CFLAGS, APP_CPPFLAGS, APP_LDFLAGS
#   NDK_OUT             objects (default $(NDK_PROJECT_PATH)/obj)
#   NDK_LIBS_OUT        the built libraries, <abi>/lib<module>.so (default
#                       $(NDK_PROJECT_PATH)/libs)
#   V=1                 print the commands
# Variables given on the command line override the makefiles' own, as with
# ndk-build (e.g. LOCAL_ARM_MODE=arm builds every module in ARM state).
.DEFAULT_GOAL := all
ndk_driver_dir := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
include $(ndk_driver_dir)/../abis.txt
ndk_stubs_dir := $(abspath $(ndk_driver_dir)/../../platform/stubs)

NDK_PROJECT_PATH ?= .
APP_BUILD_SCRIPT ?= $(NDK_PROJECT_PATH)/jni/Android.mk
NDK_APPLICATION_MK ?= $(NDK_PROJECT_PATH)/jni/Application.mk
NDK_OUT ?= $(NDK_PROJECT_PATH)/obj
NDK_LIBS_OUT ?= $(NDK_PROJECT_PATH)/libs
ifneq ($(wildcard $(NDK_APPLICATION_MK)),)
  include $(NDK_APPLICATION_MK)
endif
APP_ABI := $(if $(filter all,$(APP_ABI)),$(abis),$(or $(APP_ABI),$(abis)))
$(foreach abi,$(APP_ABI),$(if $(filter $(abi),$(abis)),,$(error unknown Android ABI '$(abi)': one of $(abis))))
APP_OPTIM ?= release
APP_STL ?= none
ifneq ($(APP_STL),none)
  $(error APP_STL '$(APP_STL)': only none is supported here (the platform's C++ runtimes are not available))
endif
ifeq ($(filter release debug,$(APP_OPTIM)),)
  $(error APP_OPTIM '$(APP_OPTIM)' is neither release nor debug)
endif
# ndk-build has no global NEON switch: it would ignore an APP_ARM_NEON and
# build NEON code all the same, so it is refused here.
ifneq ($(APP_ARM_NEON),)
  $(error APP_ARM_NEON is not an ndk-build setting (ndk-build would ignore it): set LOCAL_ARM_NEON := false in the module, or pass LOCAL_ARM_NEON=false for every module)
endif
ifeq ($(wildcard $(APP_BUILD_SCRIPT)),)
  $(error no build script $(APP_BUILD_SCRIPT))
endif

# Absolute paths, so that the sources' names in the objects are the ones a
# CMake build gives them.
ndk_build_script := $(abspath $(APP_BUILD_SCRIPT))
ndk_out := $(abspath $(NDK_OUT))
ndk_libs_out := $(abspath $(NDK_LIBS_OUT))
# The stub sysroot all ABIs share, as an NDK's.
ndk_sysroot := $(ndk_out)/sysroot

# --- What an Android.mk sees ---------------------------------------------------
my-dir = $(patsubst %/,%,$(dir $(lastword $(MAKEFILE_LIST))))
CLEAR_VARS := $(ndk_driver_dir)/clear-vars.mk
BUILD_SHARED_LIBRARY := $(ndk_driver_dir)/build-shared-library.mk

ifeq ($(V),1)
  ndk_quiet :=
  ndk_say := @true
else
  ndk_quiet := @
  ndk_say := @echo
endif

ndk_installed :=
ndk_stub_rules :=

# --- The ABI's flags, from abis.txt ---------------------------------------------
# Evaluated when used, for the ABI in ndk_abi; as android/toolchain.cmake
# composes them.
# The API level: APP_PLATFORM's, raised to the ABI's oldest.
ndk_oldest_api = $(abi.$(ndk_abi).api)
ndk_api_asked = $(or $(patsubst android-%,%,$(APP_PLATFORM)),0)
ndk_level = $(shell api='$(ndk_api_asked)'; if expr "$$api" : '[0-9][0-9]*$$' >/dev/null; \
  then if [ "$$api" -gt $(ndk_oldest_api) ]; then echo "$$api"; else echo $(ndk_oldest_api); fi; \
  else echo bad; fi)
ndk_api_level = $(if $(filter bad,$(ndk_level)),$(error API level '$(APP_PLATFORM)' is not a number),$(ndk_level))
# clang's --target, e.g. armv7a-linux-androideabi16.
ndk_abi_target = $(abi.$(ndk_abi).triple)$(ndk_api_level)
# The NDK's flags, the instruction set and FPU (NEON unless
# ndk_arm_neon is false), and the stand-in sysroot's.
ndk_abi_cflags = $(ndk.cflags) $(abi.$(ndk_abi).cflags) \
  $(if $(filter false,$(ndk_arm_neon)),$(abi.$(ndk_abi).vfp_cflags),$(abi.$(ndk_abi).neon_cflags)) \
  $(sysroot.cflags) $(sysroot.$(ndk_abi).cflags)
# The state of 32-bit ARM code ($1: thumb or arm) and its release level;
# other ABIs have one state.
ndk_mode_cflags = $(if $(abi.$(ndk_abi).modes),$(if $(filter thumb,$1),-mthumb,-marm))
ndk_release_cflags = $(if $(and $(abi.$(ndk_abi).modes),$(filter thumb,$1)),$(ndk.thumb_release_cflags),$(ndk.release_cflags))
# Android's loader reads only DT_HASH before API 23, DT_GNU_HASH from then on;
# below API 29 the NDK adds its ndk.below_api29_ldflags, and with no C++
# runtime (APP_STL none) its ndk.stl_none_ldflags.
# clang 14 does not look in the sysroot's per-level folder for every triple
# (riscv64), so that folder is named for the libraries (-L=, in the
# sysroot) and for the start files (-B).
ndk_hash_style = $(shell [ $(ndk_api_level) -lt 23 ] && echo both || echo gnu)
ndk_lib_folder = $(if $(filter arm%-linux-androideabi,$(abi.$(ndk_abi).triple)),arm-linux-androideabi,$(abi.$(ndk_abi).triple))
ndk_level_folder = /usr/lib/$(ndk_lib_folder)/$(ndk_api_level)
ndk_level_ldflags = $(shell [ $(ndk_api_level) -lt 29 ] && echo '$(ndk.below_api29_ldflags)')
ndk_abi_ldflags = $(ndk.ldflags) $(ndk_level_ldflags) $(ndk.stl_none_ldflags) -Wl,-L=$(ndk_level_folder) \
  -B$(ndk_sysroot)$(ndk_level_folder) -Wl,--hash-style=$(ndk_hash_style) $(abi.$(ndk_abi).ldflags)
# Libraries after the module's own: the C library only when something uses
# it, then the compiler helpers.
ndk_helper_gcc = $(abi.$(ndk_abi).helper_gcc)
ndk_helper_library = $(if $(ndk_helper_gcc),$(or $(wildcard $(shell $(ndk_helper_gcc) -print-libgcc-file-name \
  2>/dev/null)),$(error no libgcc.a from $(ndk_helper_gcc); install gcc-$(ndk_helper_gcc:-gcc=))))
ndk_abi_ldlibs = $(ndk.ldlibs) $(ndk_helper_library)

# The build script runs once per ABI, as in ndk-build.
define ndk-build-abi
ndk_abi := $1
TARGET_ARCH_ABI := $1
TARGET_ARCH := $$(abi.$1.arch)
TARGET_PLATFORM := android-$$(ndk_api_level)
include $$(ndk_build_script)
endef
$(foreach abi,$(APP_ABI),$(eval $(call ndk-build-abi,$(abi))))

.PHONY: all
all: $(ndk_installed)
