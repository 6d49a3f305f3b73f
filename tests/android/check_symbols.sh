#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks that the symbols written beside the shipped libraries serve crash
# reports, for each ABI:
#   - the shipped JNI_LIBS/<abi>/libkestrune.so is stripped (no .symtab, no
#     .debug_* sections); SYMBOLS/<abi>/libkestrune.so has DWARF debug
#     information and line tables, and both carry the same GNU build ID
#     (what Play Console and ndk-stack match them by);
#   - the debug information names no build folder: every compile unit's
#     name and DW_AT_comp_dir are relative, and no other path in it is
#     absolute but the system's headers under /usr;
#   - llvm-symbolizer, given the unstripped file, turns an address in the
#     second half of the exported native method (taken from the stripped
#     file's dynamic symbol table; the first from the middle on that has a
#     line) into that function, at a line of bitmap.cpp;
#   - with --zip: the archive holds exactly SYMBOLS' <abi>/libkestrune.so
#     files at those paths, byte for byte.
#
# Usage: check_symbols.sh --jni-libs DIR --symbols DIR [--zip FILE]
# Exit status 0 when every check passed, 1 when one failed, 2 on bad arguments.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/scripts/lib/symbols.sh"

jni_libs=
symbols=
zip=
. "$root/scripts/lib/options.sh"
options_parse --jni-libs= --symbols= --zip= -- "$@"
[[ -d "$jni_libs" && -d "$symbols" ]] || options_refuse "needs the folders --jni-libs and --symbols"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

abis=()
for library in "$symbols"/*/libkestrune.so; do
  [[ -f "$library" ]] && abis+=("$(basename "$(dirname "$library")")")
done
[[ ${#abis[@]} -gt 0 ]] || { echo "FAIL: no <abi>/libkestrune.so in $symbols" >&2; exit 1; }

for abi in "${abis[@]}"; do
  unstripped=$symbols/$abi/libkestrune.so
  stripped=$jni_libs/$abi/libkestrune.so
  if [[ ! -f "$stripped" ]]; then
    fail "$abi: no $stripped beside $unstripped"
    continue
  fi

  # --- Stripped and unstripped, one build ---------------------------------------
  kept=$(symbols_unstripped_sections "$stripped")
  if [[ -n "$kept" ]]; then
    fail "$abi: $stripped is not stripped: $kept"
  else
    pass "$abi: shipped file stripped"
  fi
  missing=
  unstripped_sections=$(symbols_section_names "$unstripped")
  for section in .debug_info .debug_line; do
    grep -qx "$section" <<<"$unstripped_sections" || missing+="$section "
  done
  if [[ -n "$missing" ]]; then
    fail "$abi: $unstripped has no $missing(built without -g?)"
    continue
  fi
  id=$(symbols_build_id "$unstripped")
  stripped_id=$(symbols_build_id "$stripped")
  if [[ -z "$id" ]]; then
    fail "$abi: $unstripped has no GNU build ID"
    continue
  elif [[ "$id" != "$stripped_id" ]]; then
    fail "$abi: build IDs differ: shipped ${stripped_id:-(none)}, symbols $id"
    continue
  fi
  pass "$abi: same build ID $id"

  # --- No build folder in the debug information ----------------------------------
  dwarf=$(llvm-dwarfdump --debug-info --debug-line "$unstripped")
  # Compile units must be relative; elsewhere the only absolute paths
  # allowed are the system's headers.
  absolute=$(awk '
    /DW_TAG_/ { unit = /DW_TAG_compile_unit/ }
    (unit && /DW_AT_(name|comp_dir)/ && /\("\//) || (/"\// && !/"\/usr\//) { sub(/^ */, ""); print }' <<<"$dwarf" |
    sort -u)
  if [[ -n "$absolute" ]]; then
    fail "$abi: build folders in the debug information (build with -ffile-prefix-map and -fdebug-compilation-dir):"$'\n'"$absolute"
  else
    pass "$abi: debug information names no build folder"
  fi

  # --- Symbolizing an address of the shipped file ----------------------------------
  # readelf --dyn-syms columns: Num Value Size Type Bind Vis Ndx Name.
  read -r name value size < <(llvm-readelf -W --dyn-syms "$stripped" |
    awk '$4 == "FUNC" && $7 != "UND" && $8 ~ /_KestruneActivity_effectNative$/ { print $8, $2, $3; exit }') || true
  if [[ -z "${name-}" ]]; then
    fail "$abi: no *_KestruneActivity_effectNative in the dynamic symbol table of $stripped"
    continue
  fi
  # Thumb functions have bit 0 of their address set; instructions are at
  # even addresses on every ABI here. From the middle of the function on,
  # the first address that the line table gives a line (code the compiler
  # made up, such as a spill, has line 0).
  start=$((0x$value & ~1))
  middle=$((start + (size / 2 & ~1)))
  addresses=()
  for ((address = middle; address < start + size; address += 2)); do addresses+=("$(printf '0x%x' "$address")"); done
  # One block per address, blocks separated by a blank line: pairs of lines,
  # innermost inlined frame first (function, then file:line:column); the
  # last pair is the function the address is in.
  read -r index function location < <(printf '%s\n' "${addresses[@]}" | llvm-symbolizer --obj="$unstripped" |
    awk -v RS= -F '\n' '$NF !~ /:0:[0-9]+$/ { print NR - 1, $(NF - 1), $NF; found = 1; exit }
      END { if (!found) print -1, "-", "-" }') || true
  if [[ "$index" -lt 0 ]]; then
    fail "$abi: llvm-symbolizer --obj=$unstripped gives no line for any address from $(printf '0x%x' "$middle") to the end of $name"
  elif [[ "$function" == "$name" && "$location" =~ (^|/)bitmap\.cpp:([1-9][0-9]*): ]]; then
    address=${addresses[index]}
    pass "$abi: $address (${name##*_} + $((address - start))) symbolizes to $function at $location"
  else
    fail "$abi: llvm-symbolizer --obj=$unstripped ${addresses[index]} gave $function at $location; expected $name at bitmap.cpp:LINE"
  fi
done

# --- The symbols zip ------------------------------------------------------------------
if [[ -n "$zip" ]]; then
  if ! listing=$(unzip -Z1 "$zip" 2>&1); then
    fail "$zip is not a readable zip archive: $listing"
  else
    expected=$(printf '%s/libkestrune.so\n' "${abis[@]}" | LC_ALL=C sort)
    if [[ "$(LC_ALL=C sort <<<"$listing")" != "$expected" ]]; then
      fail "$zip holds"$'\n'"$listing"$'\n'"expected exactly"$'\n'"$expected"
    elif output=$(python3 "$here/native_entries.py" --archive "$zip" --libs "$symbols" 2>&1); then
      pass "$zip: ${#abis[@]} unstripped libraries at <abi>/libkestrune.so"
    else
      echo "$output" >&2
      fail "$zip does not hold the symbols files"
    fi
  fi
fi

if [[ "$failures" -gt 0 ]]; then
  echo "check_symbols.sh: $failures check(s) failed" >&2
  exit 1
fi
echo "check_symbols.sh: symbols for ${abis[*]} checked"
