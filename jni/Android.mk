# ndk-build description of libkestrune.so, the same library the top-level
# CMakeLists.txt builds.
#
# The exported method's name spells the Java class's package, so the app's
# package prefix is fixed at build time:
#   ndk-build KESTRUNE_PACKAGE_PREFIX=org.acme
LOCAL_PATH := $(call my-dir)

KESTRUNE_PACKAGE_PREFIX ?= com.example

# Letters-only components separated by dots: JNI would escape digits and
# underscores in the symbol name, and the library spells it without escapes.
kestrune_letters := a b c d e f g h i j k l m n o p q r s t u v w x y z \
                    A B C D E F G H I J K L M N O P Q R S T U V W X Y Z
kestrune_rest := $(KESTRUNE_PACKAGE_PREFIX)
$(foreach letter,$(kestrune_letters),$(eval kestrune_rest := $(subst $(letter),,$(kestrune_rest))))
kestrune_prefix_faults := $(subst .,,$(kestrune_rest)) $(findstring ..,$(KESTRUNE_PACKAGE_PREFIX)) \
  $(filter .% %.,$(KESTRUNE_PACKAGE_PREFIX)) $(if $(KESTRUNE_PACKAGE_PREFIX),,empty) \
  $(word 2,$(KESTRUNE_PACKAGE_PREFIX))
ifneq ($(strip $(kestrune_prefix_faults)),)
  $(error KESTRUNE_PACKAGE_PREFIX='$(KESTRUNE_PACKAGE_PREFIX)' is not a package prefix made of letters-only components separated by dots (for example com.example))
endif
# com.example -> com_example
KESTRUNE_JNI_PREFIX := $(subst .,_,$(KESTRUNE_PACKAGE_PREFIX))

include $(CLEAR_VARS)

LOCAL_MODULE := kestrune
LOCAL_SRC_FILES := bitmap.cpp effect.cpp effect_integer.cpp effect_sse2.cpp effect_ssse3.cpp \
                   effect_avx2.cpp effect_avx512.cpp effect_neon.cpp

LOCAL_CFLAGS := -DKESTRUNE_JNI_PREFIX=$(KESTRUNE_JNI_PREFIX) -Wall -Wextra -Werror
# The effect is specified in double precision, one rounding per operation:
# no fused multiply-add, no fast-math, no x87 excess precision.
LOCAL_CFLAGS += -ffp-contract=off -fno-fast-math
ifeq ($(TARGET_ARCH_ABI),x86)
  LOCAL_CFLAGS += -msse2 -mfpmath=sse
endif
# No C++ runtime: nothing here throws, needs type information or exports
# more than the one native method.
LOCAL_CPPFLAGS := -std=c++17 -fvisibility=hidden -fvisibility-inlines-hidden -fno-exceptions -fno-rtti

LOCAL_LDLIBS := -ljnigraphics -llog
LOCAL_LDFLAGS := \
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
# Devices with 16 KiB pages need LOAD segments aligned to 16 KiB.
ifneq ($(filter arm64-v8a x86_64,$(TARGET_ARCH_ABI)),)
  LOCAL_LDFLAGS += -Wl,-z,max-page-size=16384
endif

include $(BUILD_SHARED_LIBRARY)
