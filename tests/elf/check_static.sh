#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks that an executable runs with nothing but the kernel, as
# kestrune-selftest must on any Android device of its ABI:
#   - the ABI's machine and ELF class, a position-dependent executable (ET_EXEC);
#   - no interpreter (PT_INTERP, .interp) and no dynamic section (PT_DYNAMIC,
#     .dynamic), so nothing NEEDED; no relocation sections left to apply;
#   - a symbol table without undefined symbols;
#   - a PT_GNU_STACK that is not executable and no LOAD segment both
#     writable and executable (SELinux refuses executable stacks and
#     memory); on the 64-bit ABIs LOAD segments aligned to 16 KiB, for
#     devices with 16 KiB pages;
#   - armeabi: no VFP or NEON code attributes.
# Prints every fault found and exits non-zero when there is one.
#
# Usage: check_static.sh --file PATH --target ABI [--readelf PROGRAM]
#   ABI: armeabi, armeabi-v7a, arm64-v8a, x86, x86_64 or riscv64.
set -euo pipefail

file=
target=
readelf=readelf

usage() {
  sed -n '/^# Usage:/,/^set /s/^# \{0,1\}//p' "$0" | sed '$d' >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case "$1" in
    --file) file=${2-} ;;
    --target) target=${2-} ;;
    --readelf) readelf=${2-} ;;
    *) usage ;;
  esac
  shift 2 || usage
done
[[ -n "$file" && -n "$target" ]] || usage
[[ -f "$file" ]] || { echo "check_static.sh: no file $file" >&2; exit 2; }

case "$target" in
  armeabi | armeabi-v7a) machine=ARM class=ELF32 ;;
  arm64-v8a) machine=AArch64 class=ELF64 ;;
  x86) machine="Intel 80386" class=ELF32 ;;
  x86_64) machine="Advanced Micro Devices X86-64" class=ELF64 ;;
  riscv64) machine=RISC-V class=ELF64 ;;
  *) echo "check_static.sh: unknown ABI '$target'" >&2; usage ;;
esac

faults=()
fault() { faults+=("$*"); }

header=$("$readelf" -hW "$file")
segments=$("$readelf" -lW "$file")
# Section names, one per line.
sections=$("$readelf" -SW "$file" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p')
symbols=$("$readelf" -sW "$file")

grep -Eq "^ *Class: *$class\$" <<<"$header" || fault "not $class"
grep -Eq "^ *Machine: *$machine\$" <<<"$header" || fault "not $machine"
grep -Eq '^ *Type: *EXEC ' <<<"$header" || fault "not a position-dependent executable (ET_EXEC)"

grep -Eq '^ *INTERP ' <<<"$segments" && fault "an interpreter (PT_INTERP)"
grep -Eq '^ *DYNAMIC ' <<<"$segments" && fault "a dynamic segment (PT_DYNAMIC)"
grep -qx '.interp' <<<"$sections" && fault "an .interp section"
grep -qx '.dynamic' <<<"$sections" && fault "a .dynamic section"
needed=$("$readelf" -dW "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
[[ -z "$needed" ]] || fault "NEEDED libraries: $needed"
relocations=$(grep -E '^\.rela?\.' <<<"$sections" | tr '\n' ' ' || true)
[[ -z "$relocations" ]] || fault "relocation sections: $relocations"

if grep -qx '.symtab' <<<"$sections"; then
  undefined=$(awk '$1 ~ /^[0-9]+:$/ && $7 == "UND" && $8 != "" { print $8 }' <<<"$symbols" | sort -u | tr '\n' ' ')
  [[ -z "$undefined" ]] || fault "undefined symbols: $undefined"
else
  fault "no symbol table to check for undefined symbols"
fi

stack=$(awk '$1 == "GNU_STACK" { print $(NF - 1) }' <<<"$segments")
if [[ -z "$stack" ]]; then
  fault "no PT_GNU_STACK (the kernel may then make the stack executable)"
elif [[ "$stack" == *E* ]]; then
  fault "an executable stack (PT_GNU_STACK $stack)"
fi
# LOAD lines: Type Offset VirtAddr PhysAddr FileSiz MemSiz Flg... Align; the
# flags are the words between MemSiz and Align.
while read -r flags align; do
  [[ "$flags" == *W*E* ]] && fault "a LOAD segment both writable and executable ($flags)"
  if [[ "$class" == ELF64 ]] && (((align) % 16384 != 0)); then
    fault "a LOAD segment aligned to $align, not 16 KiB"
  fi
done < <(awk '$1 == "LOAD" { flags = ""; for (i = 7; i < NF; ++i) flags = flags $i; print flags, $NF }' <<<"$segments")

if [[ "$target" == armeabi ]]; then
  attributes=$("$readelf" -A "$file")
  grep -Eq 'Tag_CPU_arch: v5TE?J?$' <<<"$attributes" || fault "not built for ARMv5TE"
  grep -Eq 'Tag_(FP_arch|Advanced_SIMD_arch|VFP_arch):' <<<"$attributes" && fault "VFP or NEON code"
fi

if [[ ${#faults[@]} -gt 0 ]]; then
  for problem in "${faults[@]}"; do echo "$file: $problem" >&2; done
  exit 1
fi
