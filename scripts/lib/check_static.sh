#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks that an executable runs with nothing but the kernel, as
# kestrune-selftest must on any Android device of its ABI:
#   - the ABI's machine and ELF class, a position-dependent executable (ET_EXEC);
#   - no interpreter (PT_INTERP, .interp) and no dynamic section (PT_DYNAMIC,
#     .dynamic), so nothing NEEDED; no relocation sections left to apply;
#   - a symbol table without undefined symbols;
#   - nothing that start code would have to run or set up: no initialiser
#     or finaliser arrays or sections (.preinit_array, .init_array,
#     .fini_array, .ctors, .dtors, .init, .fini) and no thread-local
#     storage (PT_TLS). The self-test's start code does none of that, so a
#     global initialiser would build, pass and silently never run;
#   - a PT_GNU_STACK that is not executable and no LOAD segment both
#     writable and executable (SELinux refuses executable stacks and
#     memory); LOAD segments aligned to the ABI's page size (16 KiB on the
#     64-bit ABIs, for devices with 16 KiB pages);
#   - armeabi: no VFP or NEON code attributes;
#   - riscv64: the entry point's first two instructions set gp to
#     __global_pointer$ (auipc and addi, not relaxed), before any code that
#     a linker may have made gp-relative.
# Prints every fault found and exits non-zero when there is one.
#
# Usage: check_static.sh --file PATH --target ABI [--readelf PROGRAM] [--objdump PROGRAM]
#   ABI: one of android/abis.txt. PROGRAM: readelf, llvm-objdump by default.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/abis.sh"

. "$(dirname "${BASH_SOURCE[0]}")/options.sh"
file=
target=
readelf=readelf
objdump=llvm-objdump

options_parse --file= --target= --readelf= --objdump= -- "$@"
[[ -n "$file" && -n "$target" ]] || options_refuse "needs --file and --target"
[[ -f "$file" ]] || { echo "check_static.sh: no file $file" >&2; exit 2; }

read -r machine bits < <(abi_elf "$target") || options_refuse "unknown ABI '$target'"
page_size=$(abi_fact "$target" page_size)

faults=()
fault() { faults+=("$*"); }

header=$("$readelf" -hW "$file")
segments=$("$readelf" -lW "$file")
# Section names, one per line.
sections=$("$readelf" -SW "$file" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p')
symbols=$("$readelf" -sW "$file")

# EI_CLASS (1: 32-bit, 2: 64-bit) and e_machine, from the bytes.
read -r file_class file_machine <<<"$(od -An -v -tu1 -j4 -N1 "$file") $(od -An -v -tu2 -j18 -N2 "$file")"
[[ $((file_class * 32)) -eq $bits ]] || fault "not ELF$bits"
[[ "$file_machine" -eq $machine ]] || fault "not e_machine $machine ($target), but $file_machine"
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

# Sections as "name type" (readelf -SW's columns after the index); an
# array counts by its type too, whatever its name.
run_sections=$("$readelf" -SW "$file" | sed -n 's/^ *\[ *[0-9]*\] *//p' |
  awk '$1 ~ /^\.(preinit_array|init_array|fini_array|ctors|dtors|init|fini)(\.|$)/ || $2 ~ /^(PREINIT_|INIT_|FINI_)ARRAY$/ {
    print $1 }' | tr '\n' ' ')
[[ -z "$run_sections" ]] || fault "initialisers or finalisers, which the self-test's start code never runs: ${run_sections% }"
grep -Eq '^ *TLS ' <<<"$segments" && fault "thread-local storage (PT_TLS), which the self-test's start code never sets up"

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
  if (((align) % page_size != 0)); then
    fault "a LOAD segment aligned to $align, not $((page_size / 1024)) KiB"
  fi
done < <(awk '$1 == "LOAD" { flags = ""; for (i = 7; i < NF; ++i) flags = flags $i; print flags, $NF }' <<<"$segments")

if [[ "$target" == armeabi ]]; then
  attributes=$("$readelf" -A "$file")
  grep -Eq 'Tag_CPU_arch: v5TE?J?$' <<<"$attributes" || fault "not built for ARMv5TE"
  grep -Eq 'Tag_(FP_arch|Advanced_SIMD_arch|VFP_arch):' <<<"$attributes" && fault "VFP or NEON code"
fi

if ((file_machine == 243)); then
  global_pointer=$(awk '$1 ~ /^[0-9]+:$/ && $8 == "__global_pointer$" && $7 != "UND" { print $2 }' <<<"$symbols")
  entry=$(sed -n 's/^ *Entry point address: *//p' <<<"$header")
  # The first two instructions, as "address mnemonic operand...".
  start=$("$objdump" -d --no-show-raw-insn --start-address=$((entry)) --stop-address=$((entry + 8)) "$file" |
    awk '$1 ~ /^[0-9a-f]+:$/ { sub(/:$/, "", $1); gsub(/,/, " "); $1 = $1; print }' | head -n 2 | paste -sd ' ')
  read -r -a words <<<"$start"
  if [[ -z "$global_pointer" ]]; then
    fault "no __global_pointer\$: _start does not set gp"
  elif [[ $((16#${words[0]:-0})) -ne $((entry)) || "${words[*]:1:2} ${words[*]:5:3}" != "auipc gp addi gp gp" ]]; then
    fault "_start does not begin by setting gp (auipc gp, then addi gp, gp): ${start:-nothing}"
  else
    # gp = entry + (HIGH << 12) + LOW, HIGH a signed 20-bit number (clang
    # 14's objdump prints it unsigned).
    high=$((words[3])) low=$((words[8]))
    ((high < 1 << 19)) || high=$((high - (1 << 20)))
    gp=$((entry + (high << 12) + low))
    ((gp == 16#$global_pointer)) ||
      fault "_start sets gp to $(printf 0x%x "$gp"), not to __global_pointer\$ (0x$global_pointer)"
  fi
fi

if [[ ${#faults[@]} -gt 0 ]]; then
  for problem in "${faults[@]}"; do echo "$file: $problem" >&2; done
  exit 1
fi
