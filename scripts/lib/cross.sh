# shellcheck shell=bash disable=SC2154 source-path=SCRIPTDIR  # sourced: reads the caller's root
# SPDX-License-Identifier: Apache-2.0
# Sourced by the cross stages: the project built for a Linux cross target
# of the ABI table (linux.*), to run under qemu-user.
. "$(dirname "${BASH_SOURCE[0]}")/abis.sh"
. "$(dirname "${BASH_SOURCE[0]}")/packages.sh"

# cross_ensure_packages TARGET...: what building and running the targets
# needs; an unknown target exits 2.
cross_ensure_packages() {
  local packages=(googletest cmake make qemu-user "${PLATFORM_PACKAGES[@]}") target triple
  for target in "$@"; do
    triple=$(linux_fact "$target" triple)
    [[ -n "$triple" ]] || { echo "unknown target: $target ($(table_fact cross_targets))" >&2; exit 2; }
    packages+=("g++-$triple")
  done
  ensure_packages "${packages[@]}"
}

# cross_configure_build TARGET BUILD_DIR BUILD_TYPE [CMAKE_ARGUMENT...]:
# configures the project for TARGET, warnings as errors, and builds it
# with $jobs jobs.
cross_configure_build() {
  local target=$1 build=$2 type=$3
  shift 3
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="$type" -DKESTRUNE_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/linux-cross.cmake" -DKESTRUNE_LINUX_TARGET="$target" "$@" \
    >/dev/null && cmake --build "$build" -j"$jobs"
}
