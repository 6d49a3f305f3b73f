#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A scratch build of just the library for one package prefix, then the JVM
# check that the symbol binds for that prefix's KestruneActivity.
#
#   prefix_binding_build.sh --prefix P --source DIR --build DIR [--cmake CMAKE] [--platform-dir DIR]
#                           [-- CMAKE_ARGS...]
# --platform-dir: a folder with liblog.so, as for check_binding.sh.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cmake=cmake
prefix= source= build=
platform_dirs=()
while [ "$#" -gt 0 ]; do
  case "$1" in
    --platform-dir) platform_dirs+=(--platform-dir "$2"); shift 2 ;;
    --prefix) prefix=$2; shift 2 ;;
    --source) source=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --cmake) cmake=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "usage: prefix_binding_build.sh --prefix P --source DIR --build DIR [--cmake CMAKE] [-- ARGS]" >&2; exit 2 ;;
  esac
done

rm -rf "$build"
"$cmake" -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_WERROR=ON \
  -DKESTRUNE_BUILD_TESTS=OFF -DKESTRUNE_HOST_JAVA=OFF "-DKESTRUNE_PACKAGE_PREFIX=$prefix" "$@" >/dev/null
"$cmake" --build "$build" --target kestrune kestrune_jvm_jnigraphics -j 2 >/dev/null
bash "$here/../java/binding/check_binding.sh" --library-dir "$build/lib" --prefix "$prefix" "${platform_dirs[@]}"
