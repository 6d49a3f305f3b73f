#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the library, the platform doubles and the native tests for the
# Linux targets that stand in for Android's ARM and 32-bit x86 ABIs
# (android/abis.txt, cross_targets) with Debian's cross compilers, and runs
# the tests under qemu user-mode emulation on the ABI's CPUs.
#
# Usage: scripts/stages/cross.sh [TARGET...]   (default: every cross target)
#   armel: ARMv5TE soft float (armeabi)  armhf: ARMv7-A NEON (armeabi-v7a)
#   arm64: ARMv8-A (arm64-v8a)           x86: i686 SSSE3, SSE maths (x86)
# Each target builds in build-<target>/; KESTRUNE_JOBS sets the parallel jobs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/cross.sh"
. "$root/scripts/lib/kernels.sh"
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || read -r -a targets <<<"$(table_fact cross_targets)"
jobs=$(build_jobs)

# --- Tools -------------------------------------------------------------------
cross_ensure_packages "${targets[@]}"

# --- Build and test ----------------------------------------------------------
status=0
summary=()
tables=()
for target in "${targets[@]}"; do
  build="$root/build-$target"
  started=$SECONDS
  echo "=== $target: configure, build (-j$jobs), test in $build"
  if ! cross_configure_build "$target" "$build" Release; then
    summary+=("$target: the build FAILED after $((SECONDS - started)) s")
    status=1
    continue
  fi
  if ctest --test-dir "$build" --output-on-failure -j"$jobs"; then
    summary+=("$target: passed in $((SECONDS - started)) s")
  else
    summary+=("$target: FAILED after $((SECONDS - started)) s")
    status=1
  fi
  # Which kernels ran on each CPU, from the tests' own report lines.
  tables+=("$(kernel_table "$target: kernels" --cpus "$(abi_fact "$(linux_fact "$target" abi)" cpus)" \
    "$build/Testing/Temporary/LastTest.log")")
done

printf '%s\n' "${tables[@]}" "${summary[@]}"
exit "$status"
