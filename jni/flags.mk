# SPDX-License-Identifier: Apache-2.0
# The library's own compiler and linker flags, written once for both build
# descriptions: jni/Android.mk includes this file and jni/CMakeLists.txt
# reads it (jni/ReadFacts.cmake). What an ABI or the NDK adds is not here
# (android/abis.txt). Every value stays on one line.

kestrune_cflags := -Wall -Wextra -ffp-contract=off -fno-fast-math
# The effect is computed in double precision, one rounding per operation:
# no fused multiply-add, no fast-math (above), and on 32-bit x86 no x87
# excess precision.
kestrune_x86_cflags := -msse2 -mfpmath=sse
# No C++ runtime: nothing here throws, needs type information or exports
# more than the one native method.
kestrune_cppflags := -std=c++17 -fvisibility=hidden -fvisibility-inlines-hidden -fno-exceptions -fno-rtti
# The kernels are scheduled for -O2: the NDK builds Thumb code at -Oz for
# release, where clang runs the NEON kernel's independent vectors one after
# another and an in-order core waits on each. On Android the library's few
# kilobytes are built at -O2 whatever the app's level, except in debug
# builds.
kestrune_android_release_cflags := -O2

# --as-needed keeps a C++ runtime that nothing here uses out of NEEDED (both
# ndk-build and CMake link C++ modules with one). No start files: the
# library runs no code at load or unload, not even crtbegin_so's unload hook
# (__cxa_finalize on __dso_handle); with no static objects and no atexit
# nothing needs it. A SHA-1 build ID, as the NDK links: lld's plain
# --build-id is 8 bytes. No local labels in the symbol table
# (--discard-locals): lld keeps the compiler's .L labels that riscv64's
# linker relaxation refers to, and a symbolizer then names the nearest label
# instead of the function (no other ABI has any to discard).
kestrune_ldflags := -Wl,--as-needed -Wl,--no-undefined -Wl,--build-id=sha1 -Wl,-z,noexecstack -Wl,-z,relro -Wl,-z,now -Wl,--discard-locals -nostartfiles
kestrune_ldlibs := -ljnigraphics -llog

# --- Copied from VERSION and android/abis.txt ------------------------------
# Written by scripts/lib/jni_facts.sh, never by hand: a host test fails when
# this section differs from what those files say.
kestrune_version := 1.0.0
# Each ABI's LOAD segment alignment (abi.<abi>.page_size).
kestrune_page_size.armeabi := 4096
kestrune_page_size.armeabi-v7a := 4096
kestrune_page_size.arm64-v8a := 16384
kestrune_page_size.x86 := 4096
kestrune_page_size.x86_64 := 16384
kestrune_page_size.riscv64 := 16384
