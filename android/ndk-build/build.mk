# SPDX-License-Identifier: Apache-2.0
# A small stand-in for ndk-build: runs an Android.mk (jni/Android.mk by
# default) the way ndk-build does and compiles it with clang and lld for
# Android's target triples, with the same ABI flags as the CMake toolchain
# files (android/abi-flags.mk) and stub platform libraries (android/stubs/).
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
#                       ABI's oldest, as ndk-build does: see abi-flags.mk)
#   APP_CFLAGS, APP_CPPFLAGS, APP_LDFLAGS, APP_ARM_NEON
#   NDK_OUT             objects (default $(NDK_PROJECT_PATH)/obj)
#   NDK_LIBS_OUT        the built libraries, <abi>/lib<module>.so (default
#                       $(NDK_PROJECT_PATH)/libs)
#   V=1                 print the commands
# Variables given on the command line override the makefiles' own, as with
# ndk-build (e.g. LOCAL_ARM_MODE=arm builds every module in ARM state).
.DEFAULT_GOAL := all
ndk_driver_dir := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
include $(ndk_driver_dir)/../abi-flags.mk

NDK_PROJECT_PATH ?= .
APP_BUILD_SCRIPT ?= $(NDK_PROJECT_PATH)/jni/Android.mk
NDK_APPLICATION_MK ?= $(NDK_PROJECT_PATH)/jni/Application.mk
NDK_OUT ?= $(NDK_PROJECT_PATH)/obj
NDK_LIBS_OUT ?= $(NDK_PROJECT_PATH)/libs
ifneq ($(wildcard $(NDK_APPLICATION_MK)),)
  include $(NDK_APPLICATION_MK)
endif
APP_ABI := $(if $(filter all,$(APP_ABI)),$(android_abis),$(or $(APP_ABI),$(android_abis)))
APP_OPTIM ?= release
APP_STL ?= none
ifneq ($(APP_STL),none)
  $(error APP_STL '$(APP_STL)': only none is supported here (the platform's C++ runtimes are not available))
endif
ifeq ($(filter release debug,$(APP_OPTIM)),)
  $(error APP_OPTIM '$(APP_OPTIM)' is neither release nor debug)
endif
ifeq ($(wildcard $(APP_BUILD_SCRIPT)),)
  $(error no build script $(APP_BUILD_SCRIPT))
endif

# Absolute paths, so that the sources' names in the objects are the ones a
# CMake build gives them.
ndk_build_script := $(abspath $(APP_BUILD_SCRIPT))
ndk_out := $(abspath $(NDK_OUT))
ndk_libs_out := $(abspath $(NDK_LIBS_OUT))

# --- What an Android.mk sees ---------------------------------------------------
my-dir = $(patsubst %/,%,$(dir $(lastword $(MAKEFILE_LIST))))
CLEAR_VARS := $(ndk_driver_dir)/clear-vars.mk
BUILD_SHARED_LIBRARY := $(ndk_driver_dir)/build-shared-library.mk
ndk_arch.armeabi := arm
ndk_arch.armeabi-v7a := arm
ndk_arch.arm64-v8a := arm64
ndk_arch.x86 := x86
ndk_arch.x86_64 := x86_64

ifeq ($(V),1)
  ndk_quiet :=
  ndk_say := @true
else
  ndk_quiet := @
  ndk_say := @echo
endif

ndk_installed :=
ndk_stub_rules :=

# The build script runs once per ABI, as in ndk-build.
define ndk-build-abi
TARGET_ARCH_ABI := $1
TARGET_ARCH := $$(ndk_arch.$1)
android_abi := $1
android_api := $$(patsubst android-%,%,$$(APP_PLATFORM))
TARGET_PLATFORM := android-$$(android_level)
include $$(ndk_build_script)
endef
$(foreach abi,$(APP_ABI),$(eval $(call ndk-build-abi,$(abi))))

.PHONY: all
all: $(ndk_installed)
