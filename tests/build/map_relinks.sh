#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Editing jni/kestrune.map relinks libkestrune.so, and an unchanged tree
# does not: builds the library from a scratch copy of its sources, whose
# map can be touched without touching the real one.
#
#   map_relinks.sh --source DIR --build DIR [--cmake CMAKE] [-- CMAKE_ARGS...]
set -euo pipefail

cmake=cmake
source= build=
while [ "$#" -gt 0 ]; do
  case "$1" in
    --source) source=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --cmake) cmake=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "usage: map_relinks.sh --source DIR --build DIR [--cmake CMAKE] [-- ARGS]" >&2; exit 2 ;;
  esac
done

rm -rf "$build"
mkdir -p "$build/src"
cp -R "$source/VERSION" "$source/CMakeLists.txt" "$source/cmake" "$source/jni" "$source/android" "$source/platform" "$source/harness" \
  "$build/src/"
"$cmake" -S "$build/src" -B "$build/out" -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_WERROR=ON \
  -DKESTRUNE_BUILD_TESTS=OFF -DKESTRUNE_HOST_JAVA=OFF "$@" >/dev/null
build_library() { "$cmake" --build "$build/out" --target kestrune -j 2 >/dev/null; }
library=$build/out/lib/libkestrune.so

build_library
touch "$build/stamp"
build_library
if [ "$library" -nt "$build/stamp" ]; then
  echo "FAIL: an unchanged tree relinked libkestrune.so"
  exit 1
fi
touch "$build/src/jni/kestrune.map"
build_library
if [ "$library" -nt "$build/stamp" ]; then
  echo "PASS: touching kestrune.map relinked libkestrune.so"
else
  echo "FAIL: touching kestrune.map did not relink libkestrune.so"
  exit 1
fi
