#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Lists the NEON (Advanced SIMD) instructions in an ARM ELF file, one per
# line; prints nothing when there are none. VFP instructions are not listed:
# they work on s registers and on d0-d15 with .f64, and their mnemonics are
# VFP's own.
#   find_neon.sh FILE [OBJDUMP]   (default arm-linux-gnueabi-objdump)
set -euo pipefail
file=$1
objdump=${2:-arm-linux-gnueabi-objdump}
"$objdump" -d "$file" | awk -F'\t' '
  NF >= 3 && $3 ~ /^v/ {
    mnemonic = $3; operands = $4
    base = mnemonic; sub(/\..*/, "", base)
    # VFP instructions under a condition (ARM state, Thumb IT blocks) carry
    # it in the mnemonic: vmoveq.f64
    unconditional = base; sub(/(eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)$/, "", unconditional)
    neon = 0
    # q registers and d16-d31 exist only with NEON (or VFPv3-D32)
    if (operands ~ /(^|[^a-z0-9])(q[0-9]+|d(1[6-9]|2[0-9]|3[01]))([^0-9]|$)/) neon = 1
    # integer and polynomial vector types
    if (mnemonic ~ /\.(i8|i16|i32|i64|p8|p16|s8|s16|u8|u16)($|\.)/) neon = 1
    # single precision on d registers is a two-lane vector
    if (mnemonic ~ /\.f32/ && operands ~ /(^|[^a-z])d[0-9]+/) neon = 1
    # mnemonics VFP does not have
    vfp = "^v(add|sub|mul|nmul|div|mla|mls|nmla|nmls|fma|fms|fnma|fnms|neg|abs|sqrt|cmp|cmpe|cvt|cvtr|cvtb|cvtt|mov|mrs|msr|ldr|str|ldm|ldmia|ldmdb|stm|stmia|stmdb|push|pop)$"
    if (base !~ vfp && unconditional !~ vfp) neon = 1
    if (neon) print $3 "\t" $4
  }'
