#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the library and turns the sample chart into its negative gray
# through the real path: JVM, System.loadLibrary, effectNative on a Bitmap.
#   scripts/preview.sh [input.png|jpg] [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh
ensure_packages "${HOST_PACKAGES[@]}"

input=${1:-samples/chart.png}
output=${2:-out/chart-negative-gray.png}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(build_jobs)" >/dev/null
mkdir -p "$(dirname "$output")"
build/kestrune-preview "$input" "$output"
echo "Wrote $output from $input"
