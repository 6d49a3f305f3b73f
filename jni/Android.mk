# SPDX-License-Identifier: Apache-2.0
# ndk-build description of libkestrune.so, the same library the top-level
# CMakeLists.txt builds.
#
# The exported method's name spells the Java class's package, so the app's
# package prefix is fixed at build time:
#   ndk-build KESTRUNE_PACKAGE_PREFIX=org.acme
LOCAL_PATH := $(call my-dir)

KESTRUNE_PACKAGE_PREFIX ?= com.example

# The rule of cmake/PackagePrefix.cmake: each component a Java identifier
# of ASCII letters, digits and underscores, not starting with a digit, and
# not a keyword, a literal or "_" alone. JNI spells digits as they are and
# an underscore as "_1"; "$" and other characters would need escapes.
# A value given on the command line or in the environment is read as
# written, so that a "$" in it is refused instead of expanded.
kestrune_prefix := $(if $(filter command line environment,$(origin KESTRUNE_PACKAGE_PREFIX)),$(value KESTRUNE_PACKAGE_PREFIX),$(KESTRUNE_PACKAGE_PREFIX))
kestrune_prefix_chars := a b c d e f g h i j k l m n o p q r s t u v w x y z \
                         A B C D E F G H I J K L M N O P Q R S T U V W X Y Z 0 1 2 3 4 5 6 7 8 9 _ .
kestrune_prefix_rest := $(kestrune_prefix)
$(foreach c,$(kestrune_prefix_chars),$(eval kestrune_prefix_rest := $$(subst $(c),,$$(kestrune_prefix_rest))))
kestrune_java_reserved := abstract assert boolean break byte case catch char class const continue default \
  do double else enum extends final finally float for goto if implements import instanceof int interface \
  long native new package private protected public return short static strictfp super switch synchronized \
  this throw throws transient try void volatile while true false null _
kestrune_prefix_components := $(subst ., ,$(kestrune_prefix))
kestrune_digit_first := $(firstword $(filter 0% 1% 2% 3% 4% 5% 6% 7% 8% 9%,$(kestrune_prefix_components)))
kestrune_reserved := $(firstword $(filter $(kestrune_java_reserved),$(kestrune_prefix_components)))
kestrune_bad_chars := it may contain only ASCII letters, digits, underscores and dots
kestrune_prefix_error := $(strip \
  $(if $(kestrune_prefix),$(if $(strip $(kestrune_prefix_rest))$(word 2,$(kestrune_prefix)),$(kestrune_bad_chars),\
  $(if $(findstring ..,$(kestrune_prefix))$(filter .% %.,$(kestrune_prefix)),it has an empty component,\
  $(if $(kestrune_digit_first),component '$(kestrune_digit_first)' starts with a digit,\
  $(if $(kestrune_reserved),component '$(kestrune_reserved)' is a Java keyword or literal)))),it is empty))
ifneq ($(kestrune_prefix_error),)
  $(error KESTRUNE_PACKAGE_PREFIX='$(kestrune_prefix)' is not a Java package prefix: $(kestrune_prefix_error). Use Java identifiers of ASCII letters, digits and underscores, separated by dots (for example com.example or com.my_co2))
endif
# The JNI short name: "_" becomes "_1" first, then each "." becomes "_".
KESTRUNE_JNI_PREFIX := $(subst .,_,$(subst _,_1,$(kestrune_prefix)))

include $(CLEAR_VARS)

LOCAL_MODULE := kestrune
LOCAL_SRC_FILES := bitmap.cpp effect.cpp effect_integer.cpp effect_sse2.cpp effect_ssse3.cpp \
                   effect_avx2.cpp effect_avx512.cpp effect_neon.cpp effect_neon_dot.cpp

LOCAL_CFLAGS := -DKESTRUNE_JNI_PREFIX=$(KESTRUNE_JNI_PREFIX) -Wall -Wextra
# Warnings fail this project's own builds (its scripts pass
# KESTRUNE_WERROR=true) but not an app's: a newer NDK's compiler must not
# stop the app's build with a warning it adds.
KESTRUNE_WERROR ?= false
ifneq ($(filter-out true false ON OFF 1 0,$(KESTRUNE_WERROR)),)
  $(error KESTRUNE_WERROR='$(KESTRUNE_WERROR)' must be true or false)
endif
ifneq ($(filter true ON 1,$(KESTRUNE_WERROR)),)
  LOCAL_CFLAGS += -Werror
endif
# The effect is specified in double precision, one rounding per operation:
# no fused multiply-add, no fast-math, no x87 excess precision.
LOCAL_CFLAGS += -ffp-contract=off -fno-fast-math
ifeq ($(TARGET_ARCH_ABI),x86)
  LOCAL_CFLAGS += -msse2 -mfpmath=sse
endif
# The kernels are scheduled for -O2: ndk-build builds Thumb code at -Oz for
# release, where clang runs the NEON kernel's independent vectors one after
# another and an in-order core waits on each. The library's few kilobytes
# are built at -O2 whatever the app's level, except in debug builds.
ifneq ($(APP_OPTIM),debug)
  LOCAL_CFLAGS += -O2
endif
# No C++ runtime: nothing here throws, needs type information or exports
# more than the one native method.
LOCAL_CPPFLAGS := -std=c++17 -fvisibility=hidden -fvisibility-inlines-hidden -fno-exceptions -fno-rtti

LOCAL_LDLIBS := -ljnigraphics -llog
# ndk-build links C++ modules with the app's APP_STL; --as-needed keeps a
# libc++_shared.so that nothing here uses out of NEEDED.
LOCAL_LDFLAGS := \
  -Wl,--as-needed \
  -Wl,--no-undefined \
  -Wl,--version-script=$(LOCAL_PATH)/kestrune.map \
  -Wl,--build-id=sha1 \
  -Wl,-z,noexecstack \
  -Wl,-z,relro \
  -Wl,-z,now
# No start files: the library runs no code at load or unload, not even
# crtbegin_so's unload hook (__cxa_finalize on __dso_handle); with no static
# objects and no atexit nothing needs it.
LOCAL_LDFLAGS += -nostartfiles
# An edited version script relinks the library.
LOCAL_ADDITIONAL_DEPENDENCIES := $(LOCAL_PATH)/kestrune.map
# Devices with 16 KiB pages need LOAD segments aligned to 16 KiB.
ifneq ($(filter arm64-v8a x86_64,$(TARGET_ARCH_ABI)),)
  LOCAL_LDFLAGS += -Wl,-z,max-page-size=16384
endif

include $(BUILD_SHARED_LIBRARY)
