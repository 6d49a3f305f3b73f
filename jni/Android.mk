# SPDX-License-Identifier: Apache-2.0
# ndk-build description of libkestrune.so, the same library
# CMakeLists.txt builds; both take their flags from flags.mk, whose last
# section carries the ABIs' page sizes. It reads nothing outside this
# folder, so an app may copy the folder into its own tree.
#
# The exported method's name spells the Java class's package, so the app's
# package prefix is fixed at build time:
#   ndk-build KESTRUNE_PACKAGE_PREFIX=org.acme
LOCAL_PATH := $(call my-dir)
include $(LOCAL_PATH)/flags.mk

KESTRUNE_PACKAGE_PREFIX ?= com.example

# The rule of PackagePrefix.cmake: each component a Java identifier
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
LOCAL_SRC_FILES := $(sort $(notdir $(wildcard $(LOCAL_PATH)/*.cpp)))

LOCAL_CFLAGS := -DKESTRUNE_JNI_PREFIX=$(KESTRUNE_JNI_PREFIX) $(kestrune_cflags)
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
ifeq ($(TARGET_ARCH_ABI),x86)
  LOCAL_CFLAGS += $(kestrune_x86_cflags)
endif
ifneq ($(APP_OPTIM),debug)
  LOCAL_CFLAGS += $(kestrune_android_release_cflags)
endif
LOCAL_CPPFLAGS := $(kestrune_cppflags)

LOCAL_LDLIBS := $(kestrune_ldlibs)
LOCAL_LDFLAGS := $(kestrune_ldflags) -Wl,--version-script=$(LOCAL_PATH)/kestrune.map
kestrune_page_size := $(kestrune_page_size.$(TARGET_ARCH_ABI))
ifneq ($(kestrune_page_size),)
  LOCAL_LDFLAGS += -Wl,-z,max-page-size=$(kestrune_page_size)
endif
# An edited version script relinks the library.
LOCAL_ADDITIONAL_DEPENDENCIES := $(LOCAL_PATH)/kestrune.map

include $(BUILD_SHARED_LIBRARY)
