#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the library and turns the sample chart into its negative gray
# through the real path: JVM, System.loadLibrary, effectNative on a Bitmap.
#
# Usage: scripts/preview.sh [INPUT [OUTPUT]]
#   INPUT   a PNG or JPEG (default samples/chart.png), decoded with the
#           colours an Android phone decodes from it; CMYK JPEGs are refused
#   OUTPUT  default out/chart-negative-gray.png; a PNG when the name ends in
#           .png, a JPEG when in .jpg or .jpeg, any other name refused
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1-}" == -h || "${1-}" == --help ]]; then
  sed -n '/^# Usage:/,/^set -euo/s/^# \{0,1\}//p' "$0"
  exit 0
fi
. scripts/lib/packages.sh
ensure_packages "${HOST_PACKAGES[@]}"

input=${1:-samples/chart.png}
output=${2:-out/chart-negative-gray.png}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(build_jobs)" >/dev/null
mkdir -p "$(dirname "$output")"
build/kestrune-preview "$input" "$output"
echo "Wrote $output from $input"
