# SPDX-License-Identifier: Apache-2.0
# make -f read_android_mk.mk KESTRUNE_PACKAGE_PREFIX=... [KESTRUNE_WERROR=...]
# Reads jni/Android.mk with just enough of ndk-build around it (my-dir and
# empty CLEAR_VARS and BUILD_SHARED_LIBRARY) and prints what it sets, or
# fails with its error.
kestrune_root := $(abspath $(dir $(lastword $(MAKEFILE_LIST)))/../..)
my-dir = $(kestrune_root)/jni
CLEAR_VARS := /dev/null
BUILD_SHARED_LIBRARY := /dev/null

include $(kestrune_root)/jni/Android.mk

$(info KESTRUNE_JNI_PREFIX=$(KESTRUNE_JNI_PREFIX))
$(info LOCAL_CFLAGS=$(LOCAL_CFLAGS))

.PHONY: all
all: ;
