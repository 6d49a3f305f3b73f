#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The ARM code under AddressSanitizer + UndefinedBehaviorSanitizer, under
# qemu user-mode emulation. For each ARM Linux target (android/abis.txt),
# in build-<target>-sanitize/, built with Debian's cross compilers and their
# sanitizer runtimes:
#   1. the native suite (CTest), each test program whole on every CPU the
#      ABI names; the leak check is off (LeakSanitizer needs ptrace, which
#      qemu-user does not emulate), every other check is on;
#   2. both fuzz targets with the standalone driver (fuzz/standalone_driver.cpp;
#      there is no libFuzzer runtime for ARM here) on every CPU the ABI
#      names: the committed seeds, then random and mutated inputs for
#      CROSS_FUZZ_SECONDS seconds per target and CPU, from a printed seed;
#      a failing input is printed, kept in build-<target>-sanitize/fuzz/ and
#      fails the stage;
#   3. a table per target of the kernels that ran on each CPU, and of the
#      inputs each fuzz run passed.
#
# Usage: scripts/stages/cross-sanitize.sh [TARGET...]   (default: armel armhf arm64)
#   CROSS_FUZZ_SECONDS  seconds per fuzz target and CPU (default 5)
#   CROSS_SANITIZERS    address,undefined (default) or undefined
#   CROSS_FUZZ_SEED     the first run's seed (default: from the clock); run
#                       k uses the seed plus k
#   KESTRUNE_JOBS       parallel jobs of the builds, tests and fuzz runs
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/cross.sh"
. "$root/scripts/lib/kernels.sh"
is_arm() { [[ "$(linux_fact "$1" triple)" =~ ^(arm|aarch64)- ]]; }
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for target in $(table_fact cross_targets); do
    if is_arm "$target"; then targets+=("$target"); fi
  done
fi
fuzz_seconds=${CROSS_FUZZ_SECONDS:-5}
case "${CROSS_SANITIZERS:-address,undefined}" in
  address,undefined)
    sanitizer_option=(-DKESTRUNE_SANITIZE=ON -DKESTRUNE_UBSAN=OFF)
    sanitizers="AddressSanitizer + UBSan"
    ;;
  undefined)
    sanitizer_option=(-DKESTRUNE_SANITIZE=OFF -DKESTRUNE_UBSAN=ON)
    sanitizers="UBSan"
    ;;
  *) echo "CROSS_SANITIZERS is address,undefined or undefined" >&2; exit 2 ;;
esac
seed=${CROSS_FUZZ_SEED:-$(date +%s)}
jobs=$(build_jobs)

for target in "${targets[@]}"; do
  is_arm "$target" || { echo "not an ARM cross target: $target" >&2; exit 2; }
done
cross_ensure_packages "${targets[@]}"

# A sanitizer report ends the program (-fno-sanitize-recover) with its stack.
export UBSAN_OPTIONS=print_stacktrace=1
status=0
summary=()
tables=()
run=0

# fuzz_run LOG CRASH QEMU... : one fuzz run, its exit status written to LOG.status.
fuzz_run() {
  local log=$1 crash=$2
  shift 2
  local started=$SECONDS result=0
  # qemu writes a core file of the emulated program where core files are on.
  ulimit -c 0
  {
    printf 'command:'
    printf ' "%s"' "$@"
    printf '\n'
  } >"$log"
  "$@" >>"$log" 2>&1 || result=$?
  echo "$result $((SECONDS - started))" >"$log.status"
  [[ $result -eq 0 ]] || [[ -e "$crash" ]] || echo "no failing input was written to $crash" >>"$log"
}

for target in "${targets[@]}"; do
  build=$root/build-$target-sanitize
  abi=$(linux_fact "$target" abi)
  triple=$(linux_fact "$target" triple)
  read -r -a cpus <<<"$(abi_fact "$abi" cpus)"
  qemu=$(abi_fact "$abi" qemu)
  failed=()

  echo "=== $target: configure, build (-j$jobs) in $build"
  started=$SECONDS
  if ! cross_configure_build "$target" "$build" RelWithDebInfo "${sanitizer_option[@]}" -DKESTRUNE_BUILD_FUZZERS=ON \
    -DKESTRUNE_FUZZ_DRIVER=standalone; then
    summary+=("$target: the build FAILED after $((SECONDS - started)) s")
    status=1
    continue
  fi
  build_seconds=$((SECONDS - started))

  echo "=== $target: the native suite under $sanitizers, on ${cpus[*]}"
  started=$SECONDS
  ctest --test-dir "$build" --output-on-failure -j"$jobs" || failed+=("native suite")
  test_seconds=$((SECONDS - started))

  echo "=== $target: fuzz targets, ${fuzz_seconds} s each on ${cpus[*]}"
  started=$SECONDS
  fuzz_dir=$build/fuzz
  rm -rf "$fuzz_dir"
  mkdir -p "$fuzz_dir"
  runs=()
  for cpu in "${cpus[@]}"; do
    for fuzzer in transform entry_point; do
      name=fuzz_$fuzzer-${cpu%%,*}
      throttle "$jobs"  # at most $jobs fuzz runs at once
      fuzz_run "$fuzz_dir/$name.log" "$fuzz_dir/crash-$name" \
        "$qemu" -L "/usr/$triple" -cpu "$cpu" "$build/bin/fuzz_$fuzzer" --seconds "$fuzz_seconds" \
        --seed $((seed + run)) --crash-file "$fuzz_dir/crash-$name" "$root/fuzz/corpus/$fuzzer" &
      runs+=("$name|$cpu|$fuzzer")
      run=$((run + 1))
    done
  done
  wait
  fuzz_rows=()
  for entry in "${runs[@]}"; do
    IFS='|' read -r name cpu fuzzer <<<"$entry"
    read -r result seconds <"$fuzz_dir/$name.log.status"
    generated=$(sed -n 's/^fuzz_[a-z_]*: \([0-9]*\) generated inputs passed.*/\1/p' "$fuzz_dir/$name.log")
    given=$(sed -n 's/^fuzz_[a-z_]*: \([0-9]*\) given inputs passed$/\1/p' "$fuzz_dir/$name.log")
    run_seed=$(sed -n 's/^fuzz_[a-z_]*: seed \([0-9]*\) .*/\1/p' "$fuzz_dir/$name.log")
    fuzz_rows+=("$(printf '  %-28s %6s %9s %11s   %s' "$name" "${given:--}" "${generated:--}" "${run_seed:--}" \
      "$([[ $result -eq 0 ]] && echo "passed in $seconds s" || echo "FAILED (exit status $result)")")")
    if [[ $result -ne 0 ]]; then
      failed+=("$name")
      echo "--- $name failed:"
      tail -n 40 "$fuzz_dir/$name.log"
      if [[ -e "$fuzz_dir/crash-$name" ]]; then
        echo "=== failing input $fuzz_dir/crash-$name ($(stat -c %s "$fuzz_dir/crash-$name") bytes)"
        hexdump -C "$fuzz_dir/crash-$name" | head -n 64
        echo "replay: $qemu -L /usr/$triple -cpu $cpu $build/bin/fuzz_$fuzzer $fuzz_dir/crash-$name"
      fi
    fi
  done
  fuzz_seconds_taken=$((SECONDS - started))

  tables+=("$(kernel_table "$target: kernels, native suite under $sanitizers" --cpus "${cpus[*]}" \
    "$build/Testing/Temporary/LastTest.log")")
  tables+=("$(kernel_table "$target: kernels, fuzz_transform" --cpus "${cpus[*]}" "$fuzz_dir"/fuzz_transform-*.log)")
  tables+=("$(printf '%s:\n  %-28s %6s %9s %11s   %s\n' "$target: fuzz runs" "run" "given" "generated" "seed" \
    "result"; printf '%s\n' "${fuzz_rows[@]}")")
  times="build $build_seconds s, native suite $test_seconds s, fuzzing $fuzz_seconds_taken s"
  if [[ ${#failed[@]} -eq 0 ]]; then
    summary+=("$target: passed ($times)")
  else
    summary+=("$target: FAILED: ${failed[*]} ($times)")
    status=1
  fi
done

printf '%s\n' "${tables[@]}"
printf '%s\n' "${summary[@]}"
exit "$status"
