#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the library and turns an image into its negative gray through the
# real path: JVM, System.loadLibrary, effectNative on a Bitmap.
#
# Usage: scripts/preview.sh [--apply-exif] [INPUT [OUTPUT]]
#   INPUT   default samples/chart.png of the checkout; decoded with the
#           colours an Android phone's BitmapFactory decodes from it: PNG,
#           JPEG, GIF (its first frame), BMP, WebP (with Debian's
#           libtwelvemonkeys-java); colour profiles ignored as a phone
#           ignores them; CMYK JPEGs, TIFF, HEIF, AVIF, ICO and other
#           files refused by name
#   OUTPUT  default out/chart-negative-gray.png of the checkout; a PNG when
#           the name ends in .png, a JPEG when in .jpg or .jpeg, any other
#           name refused, and never INPUT itself (by name or by link)
#   Paths are taken from the folder you run the script in.
#   --apply-exif  turns a JPEG by its EXIF orientation, as ImageDecoder (API
#           28) does; without it the orientation is ignored, as
#           BitmapFactory ignores it
#   Exit status: 0 converted; 1 refused or failed, nothing written; 2 bad
#   arguments; 3 the input is damaged (cut short, bad data): converted what a
#   phone decodes from it, which standard error describes.
#   KESTRUNE_PREVIEW_HEAP sets the JVM's heap (-Xmx, e.g. 4g) for large images.
set -euo pipefail
options=()
paths=()
for arg in "$@"; do
  case $arg in
    -h | --help)
      sed -n '/^# Usage:/,/^set -euo/s/^# \{0,1\}//p' "$0"
      exit 0
      ;;
    -*) options+=("$arg") ;;
    *) paths+=("$arg") ;;
  esac
done
# The caller's paths as absolute ones, before the script moves to the checkout.
for i in "${!paths[@]}"; do
  [[ ${paths[i]} == /* ]] || paths[i]=$PWD/${paths[i]}
done
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh
ensure_packages "${HOST_PACKAGES[@]}"

input=${paths[0]:-$PWD/samples/chart.png}
output=${paths[1]:-$PWD/out/chart-negative-gray.png}
if [[ ${#paths[@]} -gt 2 ]]; then
  echo "preview.sh: expected at most an input and an output file (see --help)" >&2
  exit 2
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(build_jobs)" >/dev/null
mkdir -p "$(dirname "$output")"
status=0
build/kestrune-preview "${options[@]}" "$input" "$output" || status=$?
if [[ $status -eq 0 || $status -eq 3 ]]; then
  echo "Wrote $output from $input"
fi
exit "$status"
