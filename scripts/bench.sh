#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the effect benchmark (Release) and prints ns per pixel of every
# kernel next to the in-place bound, libyuv and OpenCV, what one call costs
# from 1x1 up, and the call through a JVM against a plain Java loop: once
# built with this machine's C++ compiler and once with the default clang of
# android/abis.txt (KESTRUNE_CLANG=clang-N for another), whose code the
# Android files are.
# Extra arguments go to the benchmark, e.g. --benchmark_filter=Avx.
#   scripts/bench.sh arm    the per-core model of the ARM kernels instead
#   scripts/bench.sh x86    the per-core model of the x86 kernels instead
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ "${1:-}" == arm ]]; then
  exec bash "$root/bench/arm/model.sh"
fi
if [[ "${1:-}" == x86 ]]; then
  exec bash "$root/bench/x86/model.sh"
fi
. "$root/scripts/lib/packages.sh"
. "$root/scripts/lib/abis.sh"
clang=${KESTRUNE_CLANG:-$(table_fact clang.default)}
[[ "$clang" =~ ^clang-[0-9]+$ ]] || { echo "the compiler '$clang' is not a clang release (clang-N)" >&2; exit 2; }
ensure_packages "${HOST_PACKAGES[@]}" libbenchmark-dev libyuv-dev libopencv-dev python3 "$clang"

# bench BUILD_DIR NAME [CMAKE_ARGUMENT...] -- [BENCHMARK_ARGUMENT...]
bench() {
  local build=$1 name=$2 cmake_arguments=()
  shift 2
  while [[ $# -gt 0 && "$1" != -- ]]; do
    cmake_arguments+=("$1")
    shift
  done
  shift
  echo "=== built with $name"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_WERROR=ON -DKESTRUNE_BUILD_BENCH=ON \
    -DKESTRUNE_BUILD_TESTS=OFF "${cmake_arguments[@]}" >/dev/null
  cmake --build "$build" --target effect_bench kestrune_jni_bench -j "$(build_jobs)" >/dev/null

  local json="$build/effect_bench.json"
  "$build/bin/effect_bench" --benchmark_repetitions="${REPETITIONS:-3}" --benchmark_min_time="${MIN_TIME:-0.3}" \
    --benchmark_out="$json" --benchmark_out_format=json "$@" >"$build/effect_bench.log" 2>&1 ||
    { cat "$build/effect_bench.log"; return 1; }
  python3 "$root/bench/format_table.py" "$json" "$model" "$clang"

  # The whole call through a JVM, as an app makes it, against a plain Java loop.
  echo
  "$build/bin/kestrune-jni-bench"
  echo
}

# The x86 model of the Android files' kernels, for the table of CPU classes
# (the kernels this machine cannot run); bench.sh x86 prints it whole.
model=$root/build-x86-model/x86_model.json
if [[ "$(uname -m)" == x86_64 ]]; then
  KESTRUNE_CLANG=$clang bash "$root/bench/x86/model.sh" >/dev/null
fi

llvm=/usr/lib/llvm-${clang#clang-}/bin
bench "$root/build-bench" "$(c++ --version | head -n 1)" -- "$@"
bench "$root/build-bench-$clang" "$("$llvm/clang++" --version | head -n 1)" \
  -DCMAKE_C_COMPILER="$llvm/clang" -DCMAKE_CXX_COMPILER="$llvm/clang++" -- "$@"
