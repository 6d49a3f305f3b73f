#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the library, the host stand-ins and the native tests for Android's
# ARM and 32-bit x86 ABIs with the Linux cross toolchains and runs the tests
# under qemu user-mode emulation.
#
# Usage: scripts/cross-test.sh [armel] [armhf] [arm64] [x86]   (default: all)
#   armel: ARMv5TE soft float (armeabi)  armhf: ARMv7-A NEON (armeabi-v7a)
#   arm64: ARMv8-A (arm64-v8a)           x86: i686 SSSE3, SSE maths (x86)
# Each target builds in build-<target>/. KESTRUNE_JOBS overrides the number
# of parallel jobs (default: the cores, at most 6).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(armel armhf arm64 x86)

jobs=${KESTRUNE_JOBS:-$(nproc)}
((jobs > 6)) && jobs=6

triple_of() {
  case "$1" in
    armel) echo arm-linux-gnueabi ;;
    armhf) echo arm-linux-gnueabihf ;;
    arm64) echo aarch64-linux-gnu ;;
    x86) echo i686-linux-gnu ;;
    *) return 1 ;;
  esac
}
qemu_of() {
  case "$1" in
    arm64) echo qemu-aarch64 ;;
    x86) echo qemu-i386 ;;
    *) echo qemu-arm ;;
  esac
}

# --- Tools -------------------------------------------------------------------
. "$root/scripts/packages.sh"
packages=(googletest cmake make qemu-user "${PLATFORM_PACKAGES[@]}")
for target in "${targets[@]}"; do
  triple=$(triple_of "$target") || { echo "unknown target: $target (armel, armhf, arm64 or x86)" >&2; exit 2; }
  packages+=("g++-$triple")
done
ensure_packages "${packages[@]}"

# --- Build and test ----------------------------------------------------------
status=0
summary=()
for target in "${targets[@]}"; do
  build="$root/build-$target"
  started=$SECONDS
  echo "=== $target: configure, build (-j$jobs), test in $build"
  if cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$(triple_of "$target").cmake" >/dev/null &&
    cmake --build "$build" -j"$jobs" &&
    ctest --test-dir "$build" --output-on-failure -j"$jobs"; then
    summary+=("$target: passed in $((SECONDS - started)) s")
  else
    summary+=("$target: FAILED after $((SECONDS - started)) s")
    status=1
  fi
done

printf '%s\n' "${summary[@]}"
exit "$status"
