#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the libFuzzer targets (build-fuzz/, clang), replays the committed
# seed corpus, then fuzzes each target for a bounded time in a scratch copy
# of its corpus. On a finding the crashing input is printed and the script
# fails.
#
#   scripts/stages/fuzz.sh [seconds]   seconds per target (default 60, or FUZZ_SECONDS)
#   FUZZ_ARGS="-workers=6 -jobs=6" scripts/stages/fuzz.sh 600   more processes per target
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-${FUZZ_SECONDS:-60}}
build=$root/build-fuzz
. "$root/scripts/lib/packages.sh"
ensure_packages "${HOST_PACKAGES[@]}" clang libclang-rt-14-dev
jobs=$(build_jobs)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_WERROR=ON \
  -DKESTRUNE_BUILD_FUZZERS=ON -DKESTRUNE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target fuzz_entry_point fuzz_transform

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

report_crashes() {
  local found=0
  for artifact in "$1"/*; do
    [ -e "$artifact" ] || continue
    found=1
    echo "=== $(basename "$artifact") ($(stat -c %s "$artifact") bytes)"
    hexdump -C "$artifact"
  done
  return $found
}

status=0
for target in entry_point transform; do
  binary=$build/bin/fuzz_$target
  seeds=$root/fuzz/corpus/$target
  seed_files=("$seeds"/*)
  echo "--- fuzz_$target: replaying ${#seed_files[@]} seed inputs"
  "$binary" "${seed_files[@]}" >"$scratch/replay_$target.log" 2>&1 || {
    cat "$scratch/replay_$target.log"
    echo "fuzz_$target failed on a committed seed input" >&2
    exit 1
  }
  # fuzz_transform says which kernels this CPU runs, and so checks.
  grep -m 1 '^kernels run on this CPU: ' "$scratch/replay_$target.log" || true

  echo "--- fuzz_$target: fuzzing for ${seconds}s"
  artifacts=$scratch/artifacts_$target
  mkdir -p "$scratch/corpus_$target" "$artifacts"
  cp "$seeds"/* "$scratch/corpus_$target/"
  # shellcheck disable=SC2086  # FUZZ_ARGS is a list of libFuzzer flags
  if ! (cd "$scratch" && "$binary" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" ${FUZZ_ARGS:-} "$scratch/corpus_$target" \
    >"$scratch/fuzz_$target.log" 2>&1); then
    cat "$scratch"/fuzz-*.log "$scratch/fuzz_$target.log" 2>/dev/null | tail -n 60 || true
    status=1
  else
    # With -jobs, each process's statistics are in its own fuzz-N.log.
    logs=("$scratch"/fuzz-*.log)
    [ -e "${logs[0]}" ] || logs=("$scratch/fuzz_$target.log")
    grep -hE '^stat::(number_of_executed_units|average_exec_per_sec)' "${logs[@]}" || true
  fi
  rm -f "$scratch"/fuzz-*.log
  report_crashes "$artifacts" || status=1
done

if [ "$status" -ne 0 ]; then
  echo "fuzzing found a failing input (printed above)" >&2
fi
exit "$status"
