# SPDX-License-Identifier: Apache-2.0
# make -f read_android_mk.mk KESTRUNE_PACKAGE_PREFIX=... [KESTRUNE_WERROR=...]
#      [TARGET_ARCH_ABI=abi] [APP_OPTIM=release|debug] [JNI_DIR=dir]
# Reads jni/Android.mk (or JNI_DIR/Android.mk) with just enough of ndk-build
# around it (my-dir and empty CLEAR_VARS and BUILD_SHARED_LIBRARY) and
# prints what it sets, or fails with its error.
kestrune_root := $(abspath $(dir $(lastword $(MAKEFILE_LIST)))/../..)
JNI_DIR ?= $(kestrune_root)/jni
my-dir = $(abspath $(JNI_DIR))
CLEAR_VARS := /dev/null
BUILD_SHARED_LIBRARY := /dev/null

include $(JNI_DIR)/Android.mk

$(info KESTRUNE_JNI_PREFIX=$(KESTRUNE_JNI_PREFIX))
$(info LOCAL_SRC_FILES=$(LOCAL_SRC_FILES))
$(info LOCAL_CFLAGS=$(LOCAL_CFLAGS))
$(info LOCAL_CPPFLAGS=$(LOCAL_CPPFLAGS))
$(info LOCAL_LDFLAGS=$(LOCAL_LDFLAGS))
$(info LOCAL_LDLIBS=$(LOCAL_LDLIBS))

.PHONY: all
all: ;
