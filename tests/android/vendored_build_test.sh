#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# What the README tells an app with its own NDK to do: copy jni/ into the
# app as app/src/main/cpp/ and build libkestrune.so there, with CMake (the
# toolchain file, as Gradle runs it) and with ndk-build (with the
# arguments Gradle gives it), for every ABI. The scratch app holds that folder and nothing
# else of this tree. Each file built must be byte for byte the unstripped
# file dist.sh wrote for its ABI with the same compiler and prefix, which
# dist.sh has put through the ELF checks: the same sources, flags and link,
# and nothing missing from the copied folder. The one addition to the app's
# build is the compiler's path map, which names the sources jni/... as
# dist.sh's debug information does.
#
#   vendored_build_test.sh --dist DIST --work DIR
#     DIST  a dist.sh folder, built with the default prefix by the clang
#           first on PATH
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/android.sh"
dist=
work=
while [ "$#" -gt 0 ]; do
  case "$1" in
    --dist) dist=$(cd "$2" && pwd); shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "usage: vendored_build_test.sh --dist DIST --work DIR" >&2; exit 2 ;;
  esac
done
if [ -z "$dist" ] || [ -z "$work" ]; then
  echo "usage: vendored_build_test.sh --dist DIST --work DIR" >&2
  exit 2
fi
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
jobs=$(build_jobs)

app=$work/app
cpp=$app/src/main/cpp
# The README's command.
mkdir -p "$cpp" && cp -R "$root/jni/." "$cpp/"
prefix=com.example
path_cflags="-ffile-prefix-map=$cpp/=jni/ -fdebug-compilation-dir=."
lowest_api=$(android_lowest_api "${ANDROID_ABIS[@]}")

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# ndk-build, all ABIs in one run, as Gradle calls it: the app's build
# script and Application.mk, its output folders, its ABIs and level.
ndk=$work/ndk-build
if ! make --no-print-directory -s -f "$root/android/ndk-build/build.mk" -j "$jobs" NDK_PROJECT_PATH="$app/src/main" \
  APP_BUILD_SCRIPT="$cpp/Android.mk" NDK_APPLICATION_MK="$cpp/Application.mk" APP_ABI="${ANDROID_ABIS[*]}" \
  APP_PLATFORM="android-$lowest_api" NDK_OUT="$ndk/obj" NDK_LIBS_OUT="$ndk/libs" \
  KESTRUNE_PACKAGE_PREFIX="$prefix" APP_CFLAGS="$path_cflags" >"$ndk.log" 2>&1; then
  cat "$ndk.log" >&2
  fail "ndk-build of the copied folder"
fi

for abi in "${ANDROID_ABIS[@]}"; do
  shipped=$dist/symbols/$abi/libkestrune.so
  # CMake, one build folder per ABI, as Gradle configures it.
  build=$work/cmake-$abi
  if CFLAGS="$path_cflags" CXXFLAGS="$path_cflags" cmake -S "$cpp" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/android/toolchain.cmake" -DANDROID_ABI="$abi" -DANDROID_STL=none \
    -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_PACKAGE_PREFIX="$prefix" -DCMAKE_LIBRARY_OUTPUT_DIRECTORY="$build/lib" \
    >"$build.log" 2>&1 && cmake --build "$build" --target kestrune -j "$jobs" >>"$build.log" 2>&1; then
    if cmp -s "$build/lib/libkestrune.so" "$shipped"; then
      echo "ok: $abi: CMake in the app's src/main/cpp builds dist.sh's file"
    else
      fail "$abi: CMake in the app's src/main/cpp builds another file than $shipped"
    fi
  else
    cat "$build.log" >&2
    fail "$abi: CMake in the app's src/main/cpp"
  fi
  if cmp -s "$ndk/libs/$abi/libkestrune.so" "$shipped"; then
    echo "ok: $abi: ndk-build in the app's src/main/cpp builds dist.sh's file"
  else
    fail "$abi: ndk-build in the app's src/main/cpp builds another file than $shipped"
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "vendored: jni/ alone in an app's src/main/cpp builds dist.sh's files for all ${#ANDROID_ABIS[@]} ABIs, with CMake and with ndk-build"
