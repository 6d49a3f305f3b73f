#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Writes a copy of a little-endian ELF file whose executable LOAD segment
# has its file offset (p_offset) moved by BYTES (default 4), so that offset
# and address no longer agree modulo the segment's alignment, as a tool that
# rewrites program headers without keeping that rule leaves them (4096: they
# still agree modulo a 4 KiB page, not modulo a 16 KiB alignment); then
# runs COMMAND on the copy if one is given.
#
# Usage: shift_load_offset.sh [--by BYTES] INPUT OUTPUT [-- COMMAND...]
set -euo pipefail

by=4
if [[ "${1:-}" == --by ]]; then
  by=$2
  shift 2
fi
[[ $# -ge 2 ]] || { echo "usage: shift_load_offset.sh [--by BYTES] INPUT OUTPUT [-- COMMAND...]" >&2; exit 2; }
input=$1
output=$2
shift 2

# number OFFSET SIZE: the unsigned little-endian number at OFFSET.
number() { od -An -v -tu"$2" -j "$1" -N "$2" "$input" | tr -d ' '; }
# Where the program headers are, and where p_type, p_flags and p_offset
# sit in each.
case "$(od -An -tx1 -N6 "$input" | tr -d ' \n')" in
  7f454c460101) phoff=$(number 28 4) phentsize=$(number 42 2) phnum=$(number 44 2) flags_at=24 offset_at=4 size=4 ;;
  7f454c460201) phoff=$(number 32 8) phentsize=$(number 54 2) phnum=$(number 56 2) flags_at=4 offset_at=8 size=8 ;;
  *) echo "not a little-endian ELF file: $input" >&2; exit 1 ;;
esac
cp "$input" "$output"
shifted=
for ((index = 0; index < phnum; index++)); do
  header=$((phoff + index * phentsize))
  # PT_LOAD (1) with PF_X (1).
  if [[ $(number "$header" 4) -eq 1 ]] && (($(number $((header + flags_at)) 4) & 1)); then
    offset=$(($(number $((header + offset_at)) "$size") + by))
    # The new value's bytes, least significant first, as octal escapes.
    bytes=
    for ((byte = 0; byte < size; byte++)); do bytes+=$(printf '\\%03o' $(((offset >> (8 * byte)) & 255))); done
    # shellcheck disable=SC2059  # the escapes are the format
    printf "$bytes" | dd of="$output" bs=1 seek=$((header + offset_at)) conv=notrunc status=none
    shifted=yes
    break
  fi
done
[[ -n "$shifted" ]] || { echo "no executable LOAD segment in $input" >&2; exit 1; }

if [[ $# -gt 0 ]]; then
  [[ "$1" == "--" ]] || { echo "expected -- before the command" >&2; exit 2; }
  shift
  exec "$@"
fi
