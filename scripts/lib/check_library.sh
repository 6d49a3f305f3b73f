#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks the ELF properties of a built libkestrune.so that the JVM and the
# Android loader rely on:
#   - a shared object (not an executable or an object file) with valid
#     section headers (checked first: without them nothing else is read),
#     then machine and ELF class of the target;
#   - a GNU build ID of 20 bytes (SHA-1, as the NDK links), which crash
#     reports and the symbols files are matched by;
#   - exactly one exported function, the JNI native method, unmangled,
#     GLOBAL FUNC with default visibility; no JNI_OnLoad / JNI_OnUnload;
#   - NEEDED only jnigraphics, log and the C library's parts, as bare names
#     (on Android the platform's own names, android/abis.txt); no C++
#     runtime; the expected SONAME; no RPATH or RUNPATH;
#   - no code run at load, unload or exit (no initialisers or finalisers, no
#     ifunc resolvers, no atexit / __cxa_atexit / __cxa_finalize), no
#     writable data of its own, no text relocations;
#   - no LOAD segment both writable and executable; a PT_GNU_STACK that is
#     not executable;
#   - LOAD segments aligned to the ABI's page size (16 KiB on 64-bit);
#   - armel / armeabi: ARMv5TE or older, no VFP or NEON;
#     armhf / armeabi-v7a: ARMv7; armel, armeabi, armeabi-v7a: no hard-float
#     calling convention; with --arm-mode, the exported function in that
#     instruction set (the Thumb bit, bit 0 of its address);
#   - Android ABIs, for the minimum API level: no imports but the platform
#     calls the library makes and what the ABI's code needs (the stack
#     protector's, getauxval on arm64-v8a, raise on armeabi), each from a
#     NEEDED library that provides it, no symbol version but those the
#     platform's libraries define (android/abis.txt), on riscv64 no
#     use of the thread pointer but the stack canary's slot, DT_HASH below
#     API 23, and only relocation formats that level's loader reads
#     (Android packed relocations from 23, DT_ANDROID_RELR from 28, DT_RELR
#     from 30).
#
# Usage: check_library.sh --library PATH --symbol NAME [--target KIND] [--api LEVEL]
#                         [--arm-mode thumb|arm] [--debug] [--soname NAME]
#                         [--readelf PROGRAM] [--nm PROGRAM]
#   KIND: an Android ABI of android/abis.txt, checked against Android's
#   loader rules for the minimum API LEVEL (default: the ABI's oldest; a
#   lower one fails, and the file is checked at it too); or a Linux stand-in
#   built by the GCC cross toolchains: host (default, this machine), armel,
#   armhf, arm64, i386.
#   --arm-mode: the instruction set the 32-bit ARM file was built for.
#   --debug: a debug (-O0) Android build, which may also import the memory
#   functions the compiler calls there: memcpy, memmove, memset.
#   --soname: the expected DT_SONAME (default libkestrune.so).
#   PROGRAM defaults to readelf / nm; GNU binutils read every architecture.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/options.sh"
library=
symbol=
target=host
api=
arm_mode=
debug=
soname=libkestrune.so
readelf="readelf"
nm="nm"


options_parse --library= --symbol= --target= --api= --arm-mode= --debug --soname= --readelf= --nm= -- "$@"
[[ -n "$library" && -n "$symbol" && -n "$soname" ]] || options_refuse "needs --library and --symbol"
[[ "$arm_mode" =~ ^(|thumb|arm)$ ]] || { echo "--arm-mode is thumb or arm, not '$arm_mode'" >&2; exit 2; }
[[ -f "$library" ]] || { echo "FAIL: no such file: $library" >&2; exit 1; }

# --- The target ----------------------------------------------------------------
# Android ABIs take their ELF machine and class, triple, oldest API level and
# page size from the ABI table; the Linux kinds are Debian's ports, with the
# machine and page size of the ABI they stand for.
. "$(dirname "${BASH_SOURCE[0]}")/abis.sh"
arm_profile=
soft_float_calls=
android=
page_abi=
if [[ " $(table_fact abis) " == *" $target "* ]]; then
  android=$(abi_fact "$target" api)
  page_abi=$target
  read -r machine bits < <(abi_elf "$target") || { echo "no ELF machine known for $target (abi.$target.elf_machine and elf_class in android/abis.txt)" >&2; exit 2; }
  case "$(abi_fact "$target" triple)" in
    armv5te-*) arm_profile=v5te soft_float_calls=1 ;;
    armv7a-*) arm_profile=v7 soft_float_calls=1 ;;
  esac
else
  for linux_target in $(table_fact linux_targets) host; do
    [[ "$(linux_fact "$linux_target" kind)" == "$target" ]] && page_abi=$(linux_fact "$linux_target" abi)
  done
  [[ -n "$page_abi" ]] || { echo "unknown target kind: $target" >&2; exit 2; }
  case "$target" in
    armel) arm_profile=v5te soft_float_calls=1 ;;
    armhf) arm_profile=v7 ;;
  esac
  if [[ "$target" == host ]]; then
    # This machine's own build, whatever it is.
    case "$(uname -m)" in
      x86_64) machine=62 bits=64 ;;
      aarch64 | arm64) machine=183 bits=64 ;;
      i?86) machine=3 bits=32 ;;
      arm*) machine=40 bits=32 ;;
      riscv64) machine=243 bits=64 ;;
      *) machine='' bits='' ;;
    esac
  else
    read -r machine bits < <(abi_elf "$page_abi") || { echo "no ELF machine known for $page_abi (abi.$page_abi.elf_machine and elf_class in android/abis.txt)" >&2; exit 2; }
  fi
fi
page_size=$(abi_fact "$page_abi" page_size)
if [[ -n "$android" ]]; then
  api_floor=$android
  api=${api:-$android}
  [[ "$api" =~ ^[1-9][0-9]*$ ]] || { echo "--api needs an API level (a number), not '$api'" >&2; exit 2; }
else
  [[ -z "$api" ]] || { echo "--api applies to the Android ABIs only, not to $target" >&2; exit 2; }
  [[ -z "$debug" ]] || { echo "--debug applies to the Android ABIs only, not to $target" >&2; exit 2; }
fi
if [[ -n "$arm_mode" && "$machine" != 40 ]]; then
  echo "--arm-mode applies to the 32-bit ARM targets only, not to $target" >&2
  exit 2
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() {
  echo "ok: $*"
}
# A fault that makes the other checks meaningless: its message alone.
fail_alone() {
  echo "FAIL: $*" >&2
  exit 1
}

# A level below the ABI's oldest is checked all the same: a library that
# has to load there fails here, and the checks below say what else an
# older loader would refuse.
if [[ -n "$android" ]] && ((api < api_floor)); then
  fail "$target is built for API $api_floor and later (android/abis.txt), not for API $api (--api)"
fi

# --- ELF header, read from the bytes ---------------------------------------------
# Little-endian fields of the ELF header (every target here is little-endian).
read -r -a head <<<"$(od -An -v -tu1 -N64 "$library" | tr -s ' \n' '  ')"
field() { # OFFSET SIZE
  local value=0 i
  for ((i = $1 + $2 - 1; i >= $1; i--)); do value=$((value * 256 + ${head[i]:-0})); done
  echo "$value"
}
if [[ ${#head[@]} -lt 52 || "${head[*]:0:4}" != "127 69 76 70" ]]; then
  fail_alone "not an ELF file"
fi
elf_bits=$((head[4] * 32))
[[ "${head[5]}" == 1 ]] || fail_alone "not a little-endian ELF file"
# Only a shared object can be loaded as a library; an executable or an
# object file has no part to check.
e_type=$(field 16 2)
case "$e_type" in
  3) ;;
  1) fail_alone "not a shared object but an object file (ET_REL)" ;;
  2) fail_alone "not a shared object but an executable (ET_EXEC)" ;;
  *) fail_alone "not a shared object (e_type $e_type)" ;;
esac
if ((elf_bits == 64)); then
  e_flags=$(field 48 4) e_shoff=$(field 40 8) e_shentsize=$(field 58 2) e_shnum=$(field 60 2) e_shstrndx=$(field 62 2)
  shentsize_expected=64
else
  e_flags=$(field 36 4) e_shoff=$(field 32 4) e_shentsize=$(field 46 2) e_shnum=$(field 48 2) e_shstrndx=$(field 50 2)
  shentsize_expected=40
fi
e_machine=$(field 18 2)

# Android's loader refuses a file without valid section headers (API 26 and
# later), and the checks below read sections, so this comes first.
file_size=$(wc -c <"$library")
if ((e_shoff == 0 || e_shnum == 0 || e_shentsize != shentsize_expected ||
  e_shstrndx == 0 || e_shstrndx >= e_shnum || e_shoff + e_shnum * e_shentsize > file_size)); then
  fail_alone "no valid section headers (e_shoff $e_shoff, e_shnum $e_shnum, e_shentsize $e_shentsize, e_shstrndx $e_shstrndx)"
fi
sections=$("$readelf" -SW "$library")
# Columns after the index: Name Type Address Off Size ES Flg Lk Inf Al.
section_table=$(sed -n 's/^ *\[ *[0-9]*\] *//p' <<<"$sections")
awk '$2 == "DYNAMIC" { found = 1 } END { exit !found }' <<<"$section_table" ||
  fail_alone "no valid section headers: none of type DYNAMIC"
pass "section headers present ($e_shnum)"

machine_name() {
  local name
  name=$(table_fact "elf_machine.$1")
  echo "${name:-machine $1}"
}
built_for="$(machine_name "$e_machine") ELF$elf_bits"
if [[ -z "$machine" ]]; then
  pass "$built_for (this machine, $(uname -m), has no expected machine here)"
elif [[ "$e_machine" != "$machine" || "$elf_bits" != "$bits" ]]; then
  fail_alone "built for $built_for, but $target is $(machine_name "$machine") ELF$bits"
else
  pass "$built_for, as $target"
fi

header=$("$readelf" -hW "$library")
dynamic=$("$readelf" -dW "$library")
dynsyms=$("$readelf" -W --dyn-syms "$library")
segments=$("$readelf" -lW "$library")

grep -Eq '^ *Type: +DYN' <<<"$header" || fail "not a shared object"

# --- Build ID ------------------------------------------------------------------
# The NDK links with --build-id=sha1; lld's plain --build-id is 8 bytes, and
# a tombstone, ndk-stack and Play Console match a crash to its symbols by it.
# readelf -n: "Owner Data-size Description" lines, the size in hex.
build_ids=$("$readelf" -nW "$library" | awk '$1 == "GNU" && /NT_GNU_BUILD_ID/ { print $2 }' |
  while read -r size; do echo $((size)); done)
if [[ "$build_ids" == 20 ]]; then
  pass "GNU build ID of 20 bytes"
elif [[ -z "$build_ids" ]]; then
  fail "no GNU build ID note (NT_GNU_BUILD_ID); link with --build-id=sha1"
else
  fail "GNU build ID of $(tr '\n' ' ' <<<"$build_ids" | sed 's/ $//') bytes, not 20 (SHA-1); link with --build-id=sha1"
fi

# Dynamic entries as "TAG VALUE", TAG in lowercase hex without leading zeros
# (GNU and LLVM readelf print the number alike but name Android's own tags
# differently), VALUE the bracketed string if there is one.
dynamic_entries=$(awk '$1 ~ /^0x[0-9a-fA-F]+$/ {
    tag = tolower($1); sub(/^0x0*/, "", tag); if (tag == "") tag = "0"
    value = $NF; if (match($0, /\[.*\]/)) value = substr($0, RSTART + 1, RLENGTH - 2)
    print tag, value }' <<<"$dynamic")
dynamic_values() { # TAG...
  local tag
  for tag in "$@"; do
    awk -v tag="$tag" '$1 == tag { sub(/^[^ ]+ /, ""); print }' <<<"$dynamic_entries"
  done
}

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
jni_hooks=$(grep -Eow 'JNI_On(Un)?[Ll]oad' <<<"$dynsyms$("$nm" "$library" 2>/dev/null || true)" | sort -u || true)
if [[ -n "$jni_hooks" ]]; then
  fail "defines $(tr '\n' ' ' <<<"$jni_hooks" | sed 's/ $//; s/ / and /g')"
else
  pass "no JNI_OnLoad / JNI_OnUnload"
fi

# --- Dependencies and names ----------------------------------------------------
needed=$(dynamic_values 1)
# The loader looks each NEEDED name up in its search path; a path in it
# names a file on the build machine.
needed_paths=$(grep / <<<"$needed" || true)
if [[ -n "$needed_paths" ]]; then
  fail "NEEDED with a path, not a bare name: $(tr '\n' ' ' <<<"$needed_paths")"
fi
if [[ -n "$android" ]]; then
  # Only the platform's own names: no Android release has a libc.so.6.
  bad_needed=$(sed 's|.*/||' <<<"$needed" | grep -vxF -f <(tr ' ' '\n' <<<"$(table_fact platform_libraries)") || true)
else
  bad_needed=$(sed 's|.*/||' <<<"$needed" |
    grep -Ev '^(libjnigraphics\.so|liblog\.so|lib(c|m|dl)\.so(\.[0-9]+)?)$' || true)
fi
if [[ -n "$bad_needed" ]]; then
  fail "unexpected NEEDED: $(tr '\n' ' ' <<<"$bad_needed")"
else
  pass "NEEDED: $(tr '\n' ' ' <<<"${needed:-(none)}")"
fi

# Android's loader finds an already loaded library by its SONAME (API 23 and
# later require one).
found_soname=$(dynamic_values e)
if [[ "$found_soname" == "$soname" ]]; then
  pass "SONAME $soname"
elif [[ -z "$found_soname" ]]; then
  fail "no SONAME, expected $soname"
else
  fail "SONAME is '$found_soname', expected $soname"
fi

# A search path written into the library points into the build machine;
# Android ignores DT_RPATH and reads DT_RUNPATH only from API 24.
search_paths=$(dynamic_values f | sed 's/^/RPATH /'; dynamic_values 1d | sed 's/^/RUNPATH /')
if [[ -n "$search_paths" ]]; then
  fail "library search path: $(tr '\n' ' ' <<<"$search_paths")"
else
  pass "no RPATH or RUNPATH"
fi

# --- Nothing runs at load, unload or exit ---------------------------------------
run_tags=$(grep -Eo '\((INIT|FINI|INIT_ARRAY|FINI_ARRAY|PREINIT_ARRAY)\)' <<<"$dynamic" || true)
# Sections that hold such code or its pointers, even if the tags were lost.
run_sections=$(awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^\.(init|fini|init_array|fini_array|preinit_array|ctors|dtors)$/) print $i }' <<<"$sections")
if [[ -n "$run_tags$run_sections" ]]; then
  fail "code runs at load or unload: $(tr '\n' ' ' <<<"$run_tags $run_sections")"
else
  pass "no initialisers or finalisers"
fi
# An ifunc's resolver is code the loader calls while it relocates the
# library (an IRELATIVE relocation; target_clones makes one too), before
# anything of the library's is called; loaders before Android 5.0 refuse
# the relocation outright.
irelative=$("$readelf" -rW "$library" | awk '$3 ~ /_IRELATIVE$/ { print $3 }' | sort | uniq -c |
  awk '{ printf "%s%s x%s", (NR > 1 ? ", " : ""), $2, $1 }')
# GNU readelf names the type IFUNC only for a GNU OSABI; otherwise it is
# "<OS specific>: 10" (STT_GNU_IFUNC, STT_LOOS), the name still last but
# for a version index.
ifunc_symbols=$("$readelf" -sW "$library" |
  awk '$1 ~ /^[0-9]+:$/ && ($4 == "IFUNC" || ($4 == "<OS" && $6 == "10")) {
    name = $NF; if (name ~ /^\([0-9]+\)$/) name = $(NF - 1); sub(/@.*/, "", name); print name }' |
  sort -u | tr '\n' ' ')
if [[ -n "$irelative$ifunc_symbols" ]]; then
  fail "code runs at load: ifunc resolvers, which the loader calls while relocating:${irelative:+ $irelative}${ifunc_symbols:+ IFUNC symbols: $ifunc_symbols}"
else
  pass "no ifunc resolvers (IRELATIVE relocations, IFUNC symbols)"
fi
# Registering exit or unload handlers (static destructors, the start files'
# __cxa_finalize hook) runs code when the process exits or the library is
# unloaded.
exit_imports=$(awk '$1 ~ /^[0-9]+:$/ && $7 == "UND" { name = $8; sub(/@.*/, "", name); print name }' <<<"$dynsyms" |
  grep -Ex 'atexit|__cxa_atexit|__cxa_finalize' || true)
if [[ -n "$exit_imports" ]]; then
  fail "imports exit or unload handlers: $(tr '\n' ' ' <<<"$exit_imports")"
else
  pass "no atexit / __cxa_atexit / __cxa_finalize"
fi

# --- Imports ---------------------------------------------------------------------
# An Android library imports only what its target needs: the platform calls
# the method makes, the stack protector's handler, and per ABI what its code
# or compiler asks for. Any other import is a call the library was not meant
# to make (a C library function, a runtime routine), and one that the C
# library of an older release may not have.
if [[ -n "$android" ]]; then
  # Every ABI's, and the ABI's own (android/abis.txt).
  allowed_imports="$(table_fact imports) $(abi_fact "$target" imports)"
  for key in "${!ABI_TABLE[@]}"; do
    [[ "$key" =~ ^abi\.$target\.imports_below_api([0-9]+)$ ]] && ((api < BASH_REMATCH[1])) &&
      allowed_imports+=" ${ABI_TABLE[$key]}"
  done
  # At -O0 the compiler calls these for copies and clears it inlines
  # otherwise (x86_64 does).
  build_of=$target
  if [[ -n "$debug" ]]; then
    allowed_imports+=" $(table_fact debug_imports)"
    build_of="$target's debug build"
  fi
  imports=$(awk '$1 ~ /^[0-9]+:$/ && $7 == "UND" && $8 != "" { name = $8; sub(/@.*/, "", name); print name }' <<<"$dynsyms" |
    sort -u)
  # Exit handlers have their own check above.
  unexpected_imports=$(grep -Evx 'atexit|__cxa_atexit|__cxa_finalize' <<<"$imports" |
    grep -vxF -f <(tr -s '[:space:]' '\n' <<<"$allowed_imports" | sed '/^$/d') || true)
  if [[ -n "$unexpected_imports" ]]; then
    fail "imports beyond those $build_of needs at API $api: $(tr '\n' ' ' <<<"$unexpected_imports")"
  else
    pass "imports only what $build_of needs at API $api: $(tr '\n' ' ' <<<"${imports:-(none)}")"
  fi
  # Each import from the platform library that provides it: a library that
  # does not NEED it leaves the symbol unresolved on a device, whatever a
  # desktop's global scope holds. A versioned import names its library
  # itself (the version need's file).
  # readelf -V: "File: NAME" lines, each followed by its "Name: VERSION" lines.
  version_needs=$("$readelf" -VW "$library" | awk '/^Version / { needs = /^Version needs/; file = "" }
    needs && /File:/ { for (i = 1; i < NF; i++) if ($i == "File:") file = $(i + 1) }
    needs && /Name:/ && file != "" { for (i = 1; i < NF; i++) if ($i == "Name:") print file, $(i + 1) }')
  unprovided=
  while read -r name version; do
    [[ -n "$name" ]] || continue
    provider=
    for platform_library in $(table_fact platform_libraries); do
      [[ " $(table_fact "provides.$platform_library") " == *" $name "* ]] && provider=$platform_library
    done
    # An import refused above has its message there.
    if [[ -z "$provider" ]] || grep -qxF "$name" <<<"$unexpected_imports"; then continue; fi
    if [[ -n "$version" ]]; then
      from=$(awk -v version="$version" '$2 == version { print $1; exit }' <<<"$version_needs")
      [[ "$from" == "$provider" ]] || unprovided+="$name (from ${from:-no library}, not $provider) "
    elif ! grep -qxF "$provider" <<<"$needed"; then
      unprovided+="$name ($provider, not NEEDED) "
    fi
  done < <(awk '$1 ~ /^[0-9]+:$/ && $7 == "UND" && $8 != "" { name = $8; version = ""
      if (match(name, /@+/)) { version = substr(name, RSTART + RLENGTH); name = substr(name, 1, RSTART - 1) }
      print name, version }' <<<"$dynsyms" | sort -u)
  if [[ -n "$unprovided" ]]; then
    fail "imports not from the NEEDED library that provides them: $unprovided"
  else
    pass "every import from the NEEDED library that provides it"
  fi
  # Symbol versions: only those the platform's libraries define for apps.
  # A GLIBC_* need is a library linked against a desktop's C library.
  foreign_versions=$(while read -r file version; do
    [[ -n "$version" ]] || continue
    [[ " $(table_fact "versions.$file") " == *" $version "* ]] || echo "$version ($file)"
  done <<<"$version_needs" | paste -sd ' ' -)
  if [[ -n "$foreign_versions" ]]; then
    fail "symbol versions the platform's libraries do not define: $foreign_versions"
  else
    pass "symbol versions only the platform's: $(awk '{ print $2 }' <<<"$version_needs" | sort -u | paste -sd ' ' - | sed 's/^$/(none)/')"
  fi
  # clang 19 reads riscv64's stack canary from bionic's thread slot for it
  # (TLS_SLOT_STACK_GUARD, 0x18 bytes below the thread pointer) instead of
  # importing __stack_chk_guard, as 14 to 16 do (17 and 18 are not here to
  # see). Nothing else of the thread's
  # is the library's to read: no other use of tp.
  if [[ "$target" == riscv64 ]]; then
    thread_uses=$(llvm-objdump -d --no-show-raw-insn "$library" | awk '/^ *[0-9a-f]+:/ && /[(, \t]tp([),]|$)/' |
      grep -Ev '[[:space:]]ld[[:space:]]+[a-z0-9]+, ?(-0x18|-24)\(tp\)$' || true)
    if [[ -n "$thread_uses" ]]; then
      fail "uses the thread pointer other than to read the stack canary's slot at -0x18(tp):"$'\n'"$thread_uses"
    else
      pass "the thread pointer only read for the stack canary's slot, if at all"
    fi
  fi
fi

# --- No writable data of its own --------------------------------------------
# The only writable sections allowed are the linker's own tables, which
# -z relro makes read-only after relocation (and the initialiser and
# finaliser arrays, which have their own check above), and the empty
# padding lld 18 and later add to end that read-only region on a page
# boundary: .relro_padding, no bits in the file, inside PT_GNU_RELRO.
# Anything else by that name is data the library writes.
# readelf -lW GNU_RELRO: Type Offset VirtAddr PhysAddr FileSiz MemSiz ...
read -r relro_start relro_size < <(awk '$1 == "GNU_RELRO" { print $3, $6 }' <<<"$segments") || true
writable=$(awk '$7 ~ /W/ && $7 ~ /A/ && $5 !~ /^0+$/ && $1 !~ /^\.(dynamic|got|got\.plt|(pre)?init_array|fini_array)$/ {
  print $1, $2, $3, $5 }' <<<"$section_table" | while read -r name type address size; do
  if [[ "$name" == .relro_padding && "$type" == NOBITS && -n "${relro_start:-}" ]] &&
    ((16#$address >= relro_start && 16#$address + 16#$size <= relro_start + relro_size)); then
    continue
  fi
  echo "$name"
done)
if [[ -n "$writable" ]]; then
  fail "writable data sections: $(tr '\n' ' ' <<<"$writable")"
else
  pass "no writable data sections"
fi
# Data symbols of the library's own (a stripped library has none to list);
# not the ARM and AArch64 mapping symbols ($d, $x, ...), which only mark
# where data lies in a section, as in the finaliser array.
data_symbols=$("$nm" "$library" 2>/dev/null |
  awk 'NF == 3 && $2 ~ /^[DdBbGgSs]$/ && $3 !~ /^(_DYNAMIC|_GLOBAL_OFFSET_TABLE_)$/ && $3 !~ /^\$[adtx](\.|$)/ { print $3 }' ||
  true)
if [[ -n "$data_symbols" ]]; then
  fail "writable data symbols: $(tr '\n' ' ' <<<"$data_symbols")"
else
  pass "no writable data symbols"
fi

# --- Relocations -------------------------------------------------------------------
if grep -Eq '\(TEXTREL\)|TEXTREL' <<<"$dynamic"; then
  fail "text relocations"
else
  pass "no text relocations"
fi
if [[ -n "$android" ]]; then
  # Each format with the first API level whose loader applies it; an older
  # loader ignores the tags and leaves the library unrelocated.
  too_new=
  while read -r since tags name; do
    # shellcheck disable=SC2086 # one argument per tag
    if ((api < since)) && [[ -n "$(dynamic_values ${tags//,/ })" ]]; then
      too_new+="$name (API $since) "
    fi
  done <<'EOF'
23 6000000f,60000010,60000011,60000012 Android packed relocations
28 6fffe000,6fffe001,6fffe003 DT_ANDROID_RELR
30 23,24,25 DT_RELR
EOF
  if [[ -n "$too_new" ]]; then
    fail "relocation formats newer than API $api: $too_new"
  else
    pass "relocation formats readable at API $api"
  fi
  # Before API 23 the loader looks symbols up in DT_HASH only.
  if ((api < 23)); then
    if [[ -n "$(dynamic_values 4)" ]]; then
      pass "DT_HASH present (API $api)"
    else
      fail "no DT_HASH, which the loader needs before API 23 (--api $api); link with --hash-style=both"
    fi
  fi
fi

# --- Segments ----------------------------------------------------------------------
# One line per segment: type, flags (readelf prints "R E" with a space),
# alignment.
segment_flags=$(awk '$1 ~ /^[A-Z_]+$/ && $2 ~ /^0x/ { flags = ""; for (i = 7; i < NF; i++) flags = flags $i; print $1, flags, $NF }' <<<"$segments")
wx_segments=$(awk '$1 == "LOAD" && $2 ~ /W/ && $2 ~ /E/' <<<"$segment_flags")
if [[ -n "$wx_segments" ]]; then
  fail "LOAD segment both writable and executable: $(tr '\n' ' ' <<<"$wx_segments")"
else
  pass "no LOAD segment both writable and executable"
fi
stack=$(awk '$1 == "GNU_STACK" { print $2 }' <<<"$segment_flags")
if [[ -z "$stack" ]]; then
  fail "no GNU_STACK segment (the stack's permissions are left to the loader)"
elif [[ "$stack" == *E* ]]; then
  fail "executable stack"
else
  pass "stack not executable"
fi
# A segment is mapped from its file offset to its address a page at a
# time, so the two must agree modulo its alignment; a loader refuses the
# file otherwise. readelf -lW LOAD lines: Type Offset VirtAddr ... Align.
incongruent=$(awk '$1 == "LOAD" { print $2, $3, $NF }' <<<"$segments" | while read -r offset address align; do
  ((align <= 1 || offset % align == address % align)) || echo "offset $offset, address $address, align $align"
done)
if [[ -n "$incongruent" ]]; then
  fail "LOAD segment whose file offset and address differ modulo its alignment: $(paste -sd ';' <<<"$incongruent" | sed 's/;/; /g')"
else
  pass "every LOAD segment's file offset and address agree modulo its alignment"
fi

# --- Page alignment ---------------------------------------------------------------
# Devices with 16 KiB pages (64-bit ABIs) need every LOAD segment aligned to
# the ABI's page size.
if [[ -n "$page_size" ]] && ((page_size > 4096)); then
  misaligned=
  load_count=0
  while read -r type _ align; do
    [[ "$type" == LOAD ]] || continue
    load_count=$((load_count + 1))
    if ((align < page_size || align % page_size != 0)); then
      misaligned+="$align "
    fi
  done <<<"$segment_flags"
  if [[ -n "$misaligned" || "$load_count" -eq 0 ]]; then
    fail "LOAD segments not aligned to $((page_size / 1024)) KiB: $misaligned"
  else
    pass "$load_count LOAD segments aligned to $((page_size / 1024)) KiB"
  fi
fi

# --- ARM architecture attributes ----------------------------------------------
# The instruction set of the exported function: a Thumb function's address
# has bit 0 set, which makes every call to it switch to Thumb state.
if [[ -n "$arm_mode" ]]; then
  entry_address=$(awk -v name="$symbol" '$1 ~ /^[0-9]+:$/ && $7 != "UND" { sub(/@.*/, "", $8); if ($8 == name) print $2 }' <<<"$dynsyms")
  if [[ -z "$entry_address" ]]; then
    fail "no $symbol to read the instruction set of"
  else
    entry_state=arm
    (((16#$entry_address) & 1)) && entry_state=thumb
    if [[ "$entry_state" == "$arm_mode" ]]; then
      pass "$symbol is $entry_state code"
    elif [[ "$entry_state" == thumb ]]; then
      fail "$symbol is Thumb code (address 0x$entry_address has bit 0 set), not ARM code"
    else
      fail "$symbol is ARM code (address 0x$entry_address has bit 0 clear), not Thumb code"
    fi
  fi
fi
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
  # armeabi-v7a passes floating-point arguments in core registers (softfp),
  # like armeabi; a hard-float library disagrees with every caller's code.
  # The header flag (EF_ARM_ABI_FLOAT_HARD) and the build attribute both say so.
  if [[ -n "$soft_float_calls" ]]; then
    hard=
    ((e_flags & 0x400)) && hard="e_flags $(printf '0x%x' "$e_flags")"
    vfp_args=$(grep -E '^ *Tag_ABI_VFP_args: *VFP registers' <<<"$attributes" | sed 's/^ *//' || true)
    [[ -n "$vfp_args" ]] && hard+="${hard:+, }$vfp_args"
    if [[ -n "$hard" ]]; then
      fail "hard-float calling convention ($hard); $target passes floating-point arguments in core registers"
    else
      pass "soft-float calling convention"
    fi
  fi
fi

if [[ "$failures" -gt 0 ]]; then
  echo "$library: $failures check(s) failed" >&2
  exit 1
fi
echo "$library: all checks passed"
