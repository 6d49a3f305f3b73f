#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Per-core model of the x86 kernels (bench/x86/x86_model.py): the kernels as
# each tested clang of android/abis.txt emits them for the Android x86 and
# x86_64 files (clang.tested; KESTRUNE_CLANG=clang-N for one), on llvm-mca
# 19's Intel and AMD cores, beside each loop's port bound and libyuv's SSSE3
# gray row from this machine's Debian package (disassembled, never built or
# copied into the project). Writes the figures to $build/x86_model.json too,
# where scripts/bench.sh finds them for its table of CPU classes.
#   bench/x86/model.sh          or   scripts/bench.sh x86
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${KESTRUNE_X86_MODEL_BUILD:-$root/build-x86-model}
. "$root/scripts/lib/packages.sh"
. "$root/scripts/lib/abis.sh"
listed=$(modelled_compilers) || exit 2
mapfile -t compilers <<<"$listed"
ensure_packages llvm-19 libyuv-dev python3 "${PLATFORM_PACKAGES[@]}" "${compilers[@]}"

libyuv=$(find /usr/lib -name 'libyuv.so.*' -type f 2>/dev/null | head -n 1)
[[ -n "$libyuv" ]] || { echo "no libyuv.so found: is libyuv0 installed?" >&2; exit 1; }
mkdir -p "$build"
python3 "$root/bench/x86/x86_model.py" --root "$root" --build "$build" "${compilers[@]/#/--compiler=}" \
  --libyuv "$libyuv" --json "$build/x86_model.json"
