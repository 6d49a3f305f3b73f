#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds and runs every test: formatting, the host build with its native,
# ELF and JVM tests, the sanitizer runs, the ARM and x86 cross builds under
# qemu, the ARM code sanitized and fuzzed under qemu, the Android builds as
# shipped and bounded fuzzing. Each stage runs even when an earlier one
# failed; the exit status is non-zero when any failed.
#   scripts/test.sh [stage...]
#   stages: format host sanitize cross cross-sanitize android fuzz
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh
. scripts/lib/kernels.sh

stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=(format host sanitize cross cross-sanitize android fuzz)

stage_format() {
  ensure_packages clang-format || return 1
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
}

stage_host() {
  # kotlinc compiles the README's Kotlin code in the JVM tests.
  ensure_packages "${HOST_PACKAGES[@]}" kotlin || return 1
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_WERROR=ON >/dev/null &&
    cmake --build build -j "$(build_jobs)" || return 1
  local status=0
  (cd build && ctest --output-on-failure -j "$(build_jobs)") || status=1
  kernel_table "host: kernels" build/Testing/Temporary/LastTest.log
  return $status
}

stage_sanitize() { bash scripts/stages/sanitize.sh; }
stage_cross() { bash scripts/stages/cross.sh; }
stage_cross_sanitize() { bash scripts/stages/cross-sanitize.sh; }
stage_android() { bash scripts/stages/android.sh; }
stage_fuzz() { bash scripts/stages/fuzz.sh; }

passed=0
failed=0
failures=()
for stage in "${stages[@]}"; do
  echo "=== $stage"
  start=$SECONDS
  if "stage_${stage//-/_}"; then
    passed=$((passed + 1))
    echo "=== $stage passed in $((SECONDS - start)) s"
  else
    failed=$((failed + 1))
    failures+=("$stage")
    echo "=== $stage FAILED after $((SECONDS - start)) s"
  fi
done

[ $failed -gt 0 ] && echo "Failed stages: ${failures[*]}"
echo "stages: $passed passed, $failed failed"
[ $failed -eq 0 ]
