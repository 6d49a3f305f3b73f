#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checker runs, each in its own build folder:
#   1. build-asan:     the native tests under AddressSanitizer + UBSan
#   2. build-ubsan-clang: the entry cases under clang's UBSan, whose
#                      pointer-overflow check sees an offset applied to a
#                      null pointer (GCC's does not)
#   3. build-tsan:     the threaded entry-point test under ThreadSanitizer
# (The JVM tests run with -Xcheck:jni in the plain host build, where any
# JNI warning fails them.)
#
#   scripts/stages/sanitize.sh        both (KESTRUNE_JOBS: parallel jobs)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/lib/packages.sh"
ensure_packages "${HOST_PACKAGES[@]}"
jobs=$(build_jobs)

configure_and_build() {
  local folder=$1
  shift
  local targets=()
  while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    targets+=(--target "$1")
    shift
  done
  [ "$#" -gt 0 ] && shift
  cmake -S "$root" -B "$root/$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_WERROR=ON "$@" >/dev/null
  cmake --build "$root/$folder" --parallel "$jobs" "${targets[@]}"
}

echo "=== AddressSanitizer + UndefinedBehaviorSanitizer: native tests"
configure_and_build build-asan -- -DKESTRUNE_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

echo "=== clang UndefinedBehaviorSanitizer: the entry cases"
CC=clang CXX=clang++ configure_and_build build-ubsan-clang bitmap_test -- -DKESTRUNE_UBSAN=ON
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$root/build-ubsan-clang/bin/bitmap_test" --gtest_filter='EntryCases/*'

echo "=== ThreadSanitizer: threads converting bitmaps"
configure_and_build build-tsan bitmap_test -- -DKESTRUNE_TSAN=ON
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  "$root/build-tsan/bin/bitmap_test" --gtest_filter='*Threads*'
