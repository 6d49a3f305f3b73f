#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The preview's peak memory (maximum resident set, GNU time's -v) and time
# for large images, against the bitmap's own 4 x W x H bytes: RGB PNGs of
# the sizes given (default 8000x6000 and 20000x20000; small files, the rows
# repeat), and the 8000x6000 one as a JPEG.
#   bash bench/preview/preview_memory.sh [WxH...]
# Uses the Release build in build/ (scripts/preview.sh makes it), a scratch
# folder in /tmp, and KESTRUNE_PREVIEW_HEAP when set.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
. "$root/scripts/lib/packages.sh"
ensure_packages "${HOST_PACKAGES[@]}" time python3
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --target kestrune_preview -j "$(build_jobs)" >/dev/null
preview=$root/build/kestrune-preview
scratch=$(mktemp -d /tmp/kestrune-preview-memory.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(8000x6000 20000x20000)

# write_png FILE WIDTH HEIGHT: an 8-bit RGB PNG whose rows are a gradient.
write_png() {
  python3 - "$@" <<'PY'
import struct, sys, zlib
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
row = b"\0" + bytes((x * 7 + c * 85) & 0xFF for x in range(width) for c in range(3))
packer = zlib.compressobj(6)
with open(path, "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
    data = bytearray()
    for _ in range(height):
        data += packer.compress(row)
        if len(data) > 1 << 20:
            out.write(chunk(b"IDAT", bytes(data)))
            data = bytearray()
    data += packer.flush()
    out.write(chunk(b"IDAT", bytes(data)) + chunk(b"IEND", b""))
PY
}

# measure INPUT OUTPUT WIDTH HEIGHT: one line of the table.
measure() {
  local input=$1 output=$2 width=$3 height=$4 log=$scratch/time.log status=0
  /usr/bin/time -v "$preview" "$input" "$output" 2>"$log" >/dev/null || status=$?
  local rss seconds
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  seconds=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")
  python3 - "$(basename "$input")" "$width" "$height" "$(stat -c %s "$input")" "$rss" "$seconds" "$status" <<'PY'
import sys
name, width, height, size, rss, seconds, status = sys.argv[1:]
bitmap = 4 * int(width) * int(height)
print(f"| {width}x{height} {name.split('.')[-1].upper()} ({int(size) / 2**20:.1f} MiB file) "
      f"| {bitmap / 2**30:.2f} GiB | {int(rss) * 1024 / 2**30:.2f} GiB | {int(rss) * 1024 / bitmap:.2f} "
      f"| {seconds} | {status} |")
PY
  [[ $status -eq 0 ]] || sed -n '/kestrune-preview/p' "$log" >&2
}

echo "| image | bitmap (4·W·H) | peak RSS | RSS / bitmap | time (m:ss) | exit status |"
echo "|---|---:|---:|---:|---:|---:|"
for size in "${sizes[@]}"; do
  width=${size%x*}
  height=${size#*x}
  write_png "$scratch/in.png" "$width" "$height"
  measure "$scratch/in.png" "$scratch/out.png" "$width" "$height"
  if [[ $size == 8000x6000 ]]; then
    "$preview" "$scratch/in.png" "$scratch/in.jpg" >/dev/null
    measure "$scratch/in.jpg" "$scratch/out.png" "$width" "$height"
  fi
  rm -f "$scratch"/in.* "$scratch"/out.*
done
