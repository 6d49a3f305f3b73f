#!/usr/bin/env bash
# Checks the ELF properties of a built libkestrune.so that the JVM and the
# Android loader rely on:
#   - exactly one exported function, the JNI native method, unmangled,
#     GLOBAL FUNC with default visibility; no JNI_OnLoad / JNI_OnUnload;
#   - NEEDED only jnigraphics, log and the C library's parts; no C++ runtime;
#   - no code run at load or unload, no writable data of its own, no
#     text relocations, no executable stack;
#   - 64-bit: LOAD segments aligned to 16 KiB;
#   - armel / armeabi: ARMv5TE or older, no VFP or NEON;
#     armhf / armeabi-v7a: ARMv7.
#
# Usage: check_library.sh --library PATH --symbol NAME [--target KIND]
#                         [--readelf PROGRAM] [--nm PROGRAM]
#   KIND: host (default), armel, armhf, arm64, or an Android ABI name
#   (armeabi, armeabi-v7a, arm64-v8a, x86, x86_64).
#   PROGRAM defaults to readelf / nm; pass the cross binutils for targets.
set -euo pipefail

library=
symbol=
target=host
readelf="readelf"
nm="nm"

usage() {
  sed -n '/^# Usage:/,/^$/s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

while [[ $# -gt 0 ]]; do
  case "$1" in
    --library) library=${2-} ;;
    --symbol) symbol=${2-} ;;
    --target) target=${2-} ;;
    --readelf) readelf=${2-} ;;
    --nm) nm=${2-} ;;
    *) usage ;;
  esac
  shift 2 || usage
done
[[ -n "$library" && -n "$symbol" ]] || usage
[[ -f "$library" ]] || { echo "FAIL: no such file: $library" >&2; exit 1; }

case "$target" in
  host | x86 | x86_64 | arm64 | arm64-v8a) arm_profile= ;;
  armel | armeabi) arm_profile=v5te ;;
  armhf | armeabi-v7a) arm_profile=v7 ;;
  *) echo "unknown target kind: $target" >&2; exit 2 ;;
esac

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() {
  echo "ok: $*"
}

header=$("$readelf" -hW "$library")
dynamic=$("$readelf" -dW "$library")
dynsyms=$("$readelf" -W --dyn-syms "$library")
sections=$("$readelf" -SW "$library")
segments=$("$readelf" -lW "$library")

grep -Eq '^ *Type: +DYN' <<<"$header" || fail "not a shared object"

# --- Exports ---------------------------------------------------------------
# readelf --dyn-syms columns: Num Value Size Type Bind Vis Ndx Name.
# Exported = defined, non-local, default or protected visibility.
exports=$(awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" && ($6 == "DEFAULT" || $6 == "PROTECTED") {
                 name = $8; sub(/@.*/, "", name); print $4, $5, $6, name }' <<<"$dynsyms")
export_count=$(grep -c . <<<"$exports" || true)
if [[ "$exports" == "FUNC GLOBAL DEFAULT $symbol" ]]; then
  pass "exports only $symbol (GLOBAL FUNC, default visibility)"
else
  fail "expected exactly one export 'FUNC GLOBAL DEFAULT $symbol', found $export_count:"$'\n'"$exports"
fi
# nm's view of the same table, as a cross-check of the readelf parsing.
nm_exports=$("$nm" -D --defined-only "$library" | awk '{ print $NF }' | sed 's/@.*//')
[[ "$nm_exports" == "$symbol" ]] || fail "nm -D lists other defined symbols: $(tr '\n' ' ' <<<"$nm_exports")"
if grep -Eq '(^| )_Z' <<<"$exports"; then
  fail "a C++-mangled symbol is exported"
fi
if grep -Eq '\<JNI_On(Un)?[Ll]oad\>' <<<"$dynsyms$("$nm" "$library" 2>/dev/null || true)"; then
  fail "defines JNI_OnLoad or JNI_OnUnload"
else
  pass "no JNI_OnLoad / JNI_OnUnload"
fi

# --- Dependencies ----------------------------------------------------------
needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic")
bad_needed=$(grep -Ev '^(libjnigraphics\.so|liblog\.so|lib(c|m|dl)\.so(\.[0-9]+)?)$' <<<"$needed" || true)
if [[ -n "$bad_needed" ]]; then
  fail "unexpected NEEDED: $(tr '\n' ' ' <<<"$bad_needed")"
else
  pass "NEEDED: $(tr '\n' ' ' <<<"${needed:-(none)}")"
fi

# --- Nothing runs at load or unload -----------------------------------------
run_tags=$(grep -Eo '\((INIT|FINI|INIT_ARRAY|FINI_ARRAY|PREINIT_ARRAY)\)' <<<"$dynamic" || true)
# Sections that hold such code or its pointers, even if the tags were lost.
run_sections=$(awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^\.(init|fini|init_array|fini_array|preinit_array|ctors|dtors)$/) print $i }' <<<"$sections")
if [[ -n "$run_tags$run_sections" ]]; then
  fail "code runs at load or unload: $(tr '\n' ' ' <<<"$run_tags $run_sections")"
else
  pass "no initialisers or finalisers"
fi

# --- No writable data of its own --------------------------------------------
# The only writable sections allowed are the linker's own tables, which
# -z relro makes read-only after relocation.
# Columns after the index: Name Type Address Off Size ES Flg Lk Inf Al.
writable=$(sed -n 's/^ *\[ *[0-9]*\] *//p' <<<"$sections" |
  awk '$7 ~ /W/ && $7 ~ /A/ && $5 !~ /^0+$/ && $1 !~ /^\.(dynamic|got|got\.plt)$/ { print $1 }')
if [[ -n "$writable" ]]; then
  fail "writable data sections: $(tr '\n' ' ' <<<"$writable")"
else
  pass "no writable data sections"
fi
# Data symbols of the library's own (a stripped library has none to list).
data_symbols=$("$nm" "$library" 2>/dev/null |
  awk 'NF == 3 && $2 ~ /^[DdBbGgSs]$/ && $3 !~ /^(_DYNAMIC|_GLOBAL_OFFSET_TABLE_)$/ { print $3 }' || true)
if [[ -n "$data_symbols" ]]; then
  fail "writable data symbols: $(tr '\n' ' ' <<<"$data_symbols")"
else
  pass "no writable data symbols"
fi

# --- Relocations and stack ---------------------------------------------------
if grep -Eq '\(TEXTREL\)|TEXTREL' <<<"$dynamic"; then
  fail "text relocations"
else
  pass "no text relocations"
fi
if grep -E '^ *GNU_STACK' <<<"$segments" | grep -q 'RWE'; then
  fail "executable stack"
fi

# --- Page alignment on 64-bit targets ----------------------------------------
if grep -Eq '^ *Class: +ELF64' <<<"$header"; then
  misaligned=
  load_count=0
  # The flags column may hold spaces ("R E"); the alignment is the last field.
  while read -r -a fields; do
    [[ "${fields[0]-}" == LOAD ]] || continue
    align=${fields[${#fields[@]} - 1]}
    load_count=$((load_count + 1))
    if (( align < 0x4000 || align % 0x4000 != 0 )); then
      misaligned+="$align "
    fi
  done <<<"$segments"
  if [[ -n "$misaligned" || "$load_count" -eq 0 ]]; then
    fail "LOAD segments not aligned to 16 KiB: $(tr '\n' ' ' <<<"$misaligned")"
  else
    pass "$load_count LOAD segments aligned to 16 KiB"
  fi
fi

# --- ARM architecture attributes ----------------------------------------------
if [[ -n "$arm_profile" ]]; then
  attributes=$("$readelf" -A "$library")
  cpu_arch=$(sed -n 's/^ *Tag_CPU_arch: *//p' <<<"$attributes")
  if [[ -z "$cpu_arch" ]]; then
    # llvm-readelf prints the attributes in another layout.
    fail "no Tag_CPU_arch in '$readelf -A' output; pass GNU readelf (binutils) with --readelf"
  fi
  case "$arm_profile" in
    v5te)
      case "$cpu_arch" in
        Pre-v4 | v4 | v4T | v5T | v5TE) pass "Tag_CPU_arch: $cpu_arch" ;;
        "") ;;
        *) fail "Tag_CPU_arch '$cpu_arch' is newer than v5TE" ;;
      esac
      # Any FP or SIMD requirement would trap on a v5TE core without VFP.
      fp=$(grep -E '^ *Tag_(FP_arch|VFP_arch|Advanced_SIMD_arch|MVE_arch|ABI_VFP_args|FP_HP_extension):' <<<"$attributes" |
        grep -Ev ': *(No|compatible|AAPCS \(base variant\))$' || true)
      if [[ -n "$fp" ]]; then
        fail "requires floating-point or SIMD hardware:"$'\n'"$fp"
      else
        pass "no VFP / NEON requirement"
      fi
      ;;
    v7)
      if [[ "$cpu_arch" == "v7" ]]; then
        pass "Tag_CPU_arch: v7"
      elif [[ -n "$cpu_arch" ]]; then
        fail "Tag_CPU_arch '$cpu_arch' is not v7"
      fi
      ;;
  esac
fi

if [[ "$failures" -gt 0 ]]; then
  echo "$library: $failures check(s) failed" >&2
  exit 1
fi
echo "$library: all checks passed"
