#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Writes a copy of an ELF file whose header no longer points at its section
# headers (e_shoff, e_shnum and e_shstrndx zeroed), as some strip and packer
# tools leave it, then runs COMMAND on it if one is given.
#
# Usage: without_section_headers.sh INPUT OUTPUT [-- COMMAND...]
set -euo pipefail

[[ $# -ge 2 ]] || { echo "usage: without_section_headers.sh INPUT OUTPUT [-- COMMAND...]" >&2; exit 2; }
input=$1
output=$2
shift 2

magic=$(od -An -tx1 -N5 "$input" | tr -d ' \n')
case "$magic" in
  7f454c4601) offsets=(32:4 48:2 50:2) ;; # ELF32
  7f454c4602) offsets=(40:8 60:2 62:2) ;; # ELF64
  *) echo "not an ELF file: $input" >&2; exit 1 ;;
esac
cp "$input" "$output"
for field in "${offsets[@]}"; do
  dd if=/dev/zero of="$output" bs=1 seek="${field%:*}" count="${field#*:}" conv=notrunc status=none
done

if [[ $# -gt 0 ]]; then
  [[ "$1" == "--" ]] || { echo "expected -- before the command" >&2; exit 2; }
  shift
  exec "$@"
fi
