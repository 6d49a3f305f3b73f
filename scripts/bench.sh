#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the effect benchmark (Release) and prints ns per pixel of every
# kernel next to the in-place bound, libyuv and OpenCV.
# Extra arguments go to the benchmark, e.g. --benchmark_filter=Avx.
#   scripts/bench.sh arm    the per-core model of the ARM kernels instead
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
if [[ "${1:-}" == arm ]]; then
  exec bash "$root/bench/arm/model.sh"
fi
build="$root/build-bench"
. "$root/scripts/lib/packages.sh"
ensure_packages "${HOST_PACKAGES[@]}" libbenchmark-dev libyuv-dev libopencv-dev python3

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_WERROR=ON -DKESTRUNE_BUILD_BENCH=ON -DKESTRUNE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target effect_bench kestrune_jni_bench -j "$(build_jobs)" >/dev/null

json="$build/effect_bench.json"
"$build/bin/effect_bench" --benchmark_repetitions="${REPETITIONS:-3}" --benchmark_min_time="${MIN_TIME:-0.3}" \
  --benchmark_out="$json" --benchmark_out_format=json "$@" >"$build/effect_bench.log" 2>&1 ||
  { cat "$build/effect_bench.log"; exit 1; }
python3 "$root/bench/format_table.py" "$json"

# The whole call through a JVM, as an app makes it, against a plain Java loop.
echo
"$build/bin/kestrune-jni-bench"
