#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Per-core model of the ARM kernels (bench/arm/arm_model.py): the kernels as
# each tested clang of android/abis.txt emits them for the Android triples
# (clang.tested; KESTRUNE_CLANG=clang-N for one), llvm-mca 14 and 19, and
# libyuv's gray rows from Debian's arm64 and armhf packages as the peer
# (downloaded into the build folder with apt-get download, never built or
# copied into the project). Exits 1 when a kernel effectPixels runs misses
# its core's target.
#   bench/arm/model.sh          or   scripts/bench.sh arm
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KESTRUNE_ARM_MODEL_BUILD:-$root/build-arm-model}
. "$root/scripts/lib/packages.sh"
. "$root/scripts/lib/abis.sh"
listed=$(modelled_compilers) || exit 2
mapfile -t compilers <<<"$listed"
ensure_packages clang llvm llvm-19 python3 "${compilers[@]}"

# libyuv0 for ARCH, unpacked under $build/libyuv-ARCH; prints the library.
fetch_libyuv() {
  local arch=$1 folder=$build/libyuv-$1
  local library
  library=$(find "$folder" -name 'libyuv.so.*' -type f 2>/dev/null | head -n 1)
  if [[ -z "$library" ]]; then
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      if [[ "$(id -u)" -ne 0 ]]; then
        echo "libyuv0:$arch needs the $arch package lists: sudo dpkg --add-architecture $arch && sudo apt-get update" >&2
        return 1
      fi
      dpkg --add-architecture "$arch"
      KESTRUNE_APT_UPDATED=
    fi
    if [[ -z "${KESTRUNE_APT_UPDATED:-}" ]] && ! apt-cache show "libyuv0:$arch" >/dev/null 2>&1; then
      [[ "$(id -u)" -eq 0 ]] || { echo "run apt-get update (as root) to find libyuv0:$arch" >&2; return 1; }
      apt-get -o DPkg::Lock::Timeout=600 update -q >/dev/null
      export KESTRUNE_APT_UPDATED=1
    fi
    mkdir -p "$folder/deb"
    (cd "$folder/deb" && apt-get download -q "libyuv0:$arch" >/dev/null 2>&1) ||
      { echo "apt-get download libyuv0:$arch failed" >&2; return 1; }
    dpkg-deb -x "$folder"/deb/libyuv0_*.deb "$folder"
    library=$(find "$folder" -name 'libyuv.so.*' -type f | head -n 1)
  fi
  [[ -n "$library" ]] || { echo "no libyuv.so in libyuv0:$arch" >&2; return 1; }
  echo "$library"
}

mkdir -p "$build"
libyuv_arm64=$(fetch_libyuv arm64)
libyuv_armhf=$(fetch_libyuv armhf)
python3 "$root/bench/arm/arm_model.py" --root "$root" --build "$build" "${compilers[@]/#/--compiler=}" \
  --libyuv-arm64 "$libyuv_arm64" --libyuv-armhf "$libyuv_armhf"
