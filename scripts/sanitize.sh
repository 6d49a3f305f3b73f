#!/usr/bin/env bash
# Checker runs, each in its own build folder:
#   1. build-asan:     the native tests under AddressSanitizer + UBSan
#   2. build-tsan:     the threaded entry-point test under ThreadSanitizer
#   3. build-checkjni: the JVM tests (CTest label "java"), which run with
#                      -Xcheck:jni; any JNI warning fails the run
#
#   scripts/sanitize.sh            all three
#   SANITIZE_JOBS=6 scripts/sanitize.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${SANITIZE_JOBS:-2}

configure_and_build() {
  local folder=$1
  shift
  local targets=()
  while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    targets+=(--target "$1")
    shift
  done
  [ "$#" -gt 0 ] && shift
  cmake -S "$root" -B "$root/$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$root/$folder" --parallel "$jobs" "${targets[@]}"
}

echo "=== AddressSanitizer + UndefinedBehaviorSanitizer: native tests"
configure_and_build build-asan -- -DKESTRUNE_SANITIZE=ON
# The ELF checks inspect how the shipped library is linked, which the
# sanitizer runtimes change; they run in the plain host build.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -E '^elf_'

echo "=== ThreadSanitizer: threads converting bitmaps"
configure_and_build build-tsan bitmap_test -- -DKESTRUNE_TSAN=ON
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  "$root/build-tsan/bin/bitmap_test" --gtest_filter='*Threads*'

echo "=== -Xcheck:jni: JVM tests"
configure_and_build build-checkjni
if ! ctest --test-dir "$root/build-checkjni" -N -L java | grep -q 'Total Tests: [1-9]'; then
  echo "no tests labelled java: -Xcheck:jni run skipped"
  exit 0
fi
# The tests start the JVM with -Xcheck:jni and fail on its warnings
# themselves; the output is scanned here as well, since local reference
# overflows are reported in another form.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$root/build-checkjni" -L java -V >"$log" 2>&1 || status=$?
if grep -E 'WARNING in native method|WARNING: JNI local refs|FATAL ERROR in native method' "$log"; then
  echo "-Xcheck:jni reported the JNI misuse above" >&2
  status=1
fi
if [ "$status" -ne 0 ]; then
  tail -n 80 "$log"
  exit "$status"
fi
grep -E 'tests passed|Total Test time' "$log"
