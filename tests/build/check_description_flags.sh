#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The two build descriptions ask for the same flags: for every ABI of
# android/abis.txt, in release and debug builds, the compile and link flags
# that jni/Android.mk adds on its own (LOCAL_*) against those that
# jni/CMakeLists.txt adds on its own, each read as a real NDK would run it
# but with none of the NDK's (or the stand-in's) flags fed to either. A flag
# written in one description only shows here, where the byte comparison of
# the two builds cannot see it (both builds get the same ABI flags).
#
#   check_description_flags.sh [--jni DIR] [--cmake CMAKE] [--make MAKE] [--work DIR]
#     --jni   the descriptions' folder (default: this tree's jni/), which may
#             be a copy of it anywhere
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jni=$(cd "$here/../../jni" && pwd)
cmake=cmake
make='make'
work=
while [ "$#" -gt 0 ]; do
  case "$1" in
    --jni) jni=$(cd "$2" && pwd); shift 2 ;;
    --cmake) cmake=$2; shift 2 ;;
    --make) make=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "usage: check_description_flags.sh [--jni DIR] [--cmake CMAKE] [--make MAKE] [--work DIR]" >&2; exit 2 ;;
  esac
done
. "$here/../../scripts/lib/abis.sh"
if [ -n "$work" ]; then
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# One flag per line, sorted: the comparison ignores order and repeats.
words() { tr -s '[:blank:]' '\n' | sed '/^$/d' | sort -u; }

# What Android.mk sets for one ABI and level, as read_android_mk.mk
# prints it.
android_mk_settings() { # ABI OPTIM
  "$make" -s -f "$here/read_android_mk.mk" JNI_DIR="$jni" TARGET_ARCH_ABI="$1" APP_OPTIM="$2"
}

# Of those settings, the compile (C++) or the link flags.
android_mk_flags() { # SETTINGS KIND
  case "$2" in
    compile) sed -n 's/^LOCAL_\(CFLAGS\|CPPFLAGS\)=//p' <<<"$1" ;;
    link) sed -n 's/^LOCAL_\(LDFLAGS\|LDLIBS\)=//p' <<<"$1" ;;
  esac | words
}

# What the CMake build generated from jni/CMakeLists.txt passes for one C++
# source and for the link, without what any CMake build adds by itself
# (position-independent code, the source folder's include, -shared and the
# SONAME, the output and the objects).
cmake_flags() { # BUILD KIND
  case "$2" in
    compile)
      sed -n 's/^CXX_\(FLAGS\|DEFINES\) = //p' "$1/CMakeFiles/kestrune_objects.dir/flags.make" | words |
        grep -vxF -e -fPIC
      ;;
    link)
      sed 's/^[^ ]* //' "$1/CMakeFiles/kestrune.dir/link.txt" | words |
        grep -vE '^(-fPIC|-shared|-o|-Wl,-soname,.*|.*\.o|.*libkestrune\.so)$'
      ;;
  esac
}

failures=0
checked=0
for abi in $(table_fact abis); do
  for config in Release Debug; do
    optim=$(tr '[:upper:]' '[:lower:]' <<<"$config")
    build=$work/$abi-$optim
    rm -rf "$build"
    "$cmake" -S "$jni" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/bare_ndk_toolchain.cmake" -DANDROID_ABI="$abi" \
      -DCMAKE_BUILD_TYPE="$config" >"$build.log" 2>&1 || { cat "$build.log" >&2; exit 1; }
    settings=$(android_mk_settings "$abi" "$optim")
    for kind in compile link; do
      checked=$((checked + 1))
      mk_words=$(android_mk_flags "$settings" "$kind")
      cmake_words=$(cmake_flags "$build" "$kind")
      only_mk=$(comm -23 <(echo "$mk_words") <(echo "$cmake_words"))
      only_cmake=$(comm -13 <(echo "$mk_words") <(echo "$cmake_words"))
      if [ -n "$only_mk$only_cmake" ]; then
        failures=$((failures + 1))
        echo "FAIL $abi $optim $kind flags differ:"
        [ -z "$only_mk" ] || echo "  only in jni/Android.mk: $(tr '\n' ' ' <<<"$only_mk")"
        [ -z "$only_cmake" ] || echo "  only in jni/CMakeLists.txt: $(tr '\n' ' ' <<<"$only_cmake")"
      fi
    done
  done
done
echo "$((checked - failures)) of $checked flag sets agree"
[ "$failures" -eq 0 ]
