#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Debug symbols of libkestrune.so built with -g: the stripped copy an APK
# carries and the unstripped one crash reports are symbolized with, both with
# the same GNU build ID, and native-debug-symbols.zip for Play Console.
#
# Sourced, it defines the functions below, among them:
#   symbols_strip UNSTRIPPED STRIPPED
#       writes STRIPPED as the Android Gradle plugin packages a native
#       library (llvm-strip --strip-unneeded); refuses a file without debug
#       information or without a build ID, and checks that both files
#       carry the same build ID.
#   symbols_dist SYMBOLS_DIR JNI_LIBS_DIR ZIP
#       JNI_LIBS_DIR/<abi>/libkestrune.so stripped from each
#       SYMBOLS_DIR/<abi>/libkestrune.so, then ZIP with the unstripped
#       files at the same paths, the layout Play Console takes; the same
#       files give the same bytes.
# Run as `symbols.sh strip UNSTRIPPED STRIPPED`, it strips one file.
# Exit status (and return status when sourced): 0 done, 1 a file is refused
# or a tool failed (with the reason on standard error), 2 bad arguments.
# LLVM_STRIP and LLVM_READELF name other tools (default llvm-strip and
# llvm-readelf).

symbols_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# symbols_build_id FILE: the GNU build ID in hex, nothing if it has none.
symbols_build_id() {
  "${LLVM_READELF:-llvm-readelf}" -n "$1" | sed -n 's/^ *Build ID: *//p'
}

# symbols_has_debug_info FILE: true when FILE has a .debug_info section.
symbols_has_debug_info() {
  local sections
  sections=$("${LLVM_READELF:-llvm-readelf}" -SW "$1") || return 1
  grep -q ' \.debug_info ' <<<"$sections"
}

# symbols_section_names FILE: FILE's section names, one per line.
symbols_section_names() {
  "${LLVM_READELF:-llvm-readelf}" -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] *//p' | awk '{ print $1 }'
}

# symbols_unstripped_sections FILE: the sections that stripping removes
# (.symtab, .debug_*) still in FILE, on one line; nothing when stripped.
symbols_unstripped_sections() {
  symbols_section_names "$1" | grep -Ex '\.symtab|\.debug_.*' | tr '\n' ' ' || true
}

symbols_strip() {
  local unstripped=$1 stripped=$2 output id stripped_id
  if [[ ! -f "$unstripped" ]]; then
    echo "symbols.sh: no such file: $unstripped" >&2
    return 1
  fi
  if ! symbols_has_debug_info "$unstripped"; then
    echo "symbols.sh: $unstripped has no debug information (not built with -g)" >&2
    return 1
  fi
  id=$(symbols_build_id "$unstripped")
  if [[ -z "$id" ]]; then
    echo "symbols.sh: $unstripped has no GNU build ID (link with -Wl,--build-id=sha1)" >&2
    return 1
  fi
  mkdir -p "$(dirname "$stripped")"
  if ! output=$("${LLVM_STRIP:-llvm-strip}" --strip-unneeded -o "$stripped" "$unstripped" 2>&1); then
    printf 'symbols.sh: llvm-strip failed on %s:\n%s\n' "$unstripped" "$output" >&2
    return 1
  fi
  stripped_id=$(symbols_build_id "$stripped")
  if [[ "$stripped_id" != "$id" ]]; then
    echo "symbols.sh: $stripped has build ID '$stripped_id', $unstripped has $id" >&2
    return 1
  fi
}

symbols_zip() {
  local symbols=$1 zip=$2
  if ! compgen -G "$symbols/*/libkestrune.so" >/dev/null; then
    echo "symbols.sh: no <abi>/libkestrune.so in $symbols" >&2
    return 1
  fi
  # Only the libraries go in, whatever else the folder holds.
  local staging status=0 library
  staging=$(mktemp -d)
  for library in "$symbols"/*/libkestrune.so; do
    mkdir -p "$staging/$(basename "$(dirname "$library")")"
    cp "$library" "$staging/$(basename "$(dirname "$library")")/"
  done
  python3 "$symbols_lib_dir/reproducible_zip.py" --from "$staging" --out "$zip" || status=1
  rm -rf "$staging"
  return $status
}

symbols_dist() {
  local symbols=$1 jni_libs=$2 zip=$3 library abi
  if ! compgen -G "$symbols/*/libkestrune.so" >/dev/null; then
    echo "symbols.sh: no <abi>/libkestrune.so in $symbols" >&2
    return 1
  fi
  for library in "$symbols"/*/libkestrune.so; do
    abi=$(basename "$(dirname "$library")")
    symbols_strip "$library" "$jni_libs/$abi/libkestrune.so" || return 1
  done
  symbols_zip "$symbols" "$zip"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -euo pipefail
  usage() {
    sed -n '/^# Sourced/,/^# Exit status/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
  }
  command=${1-}
  [[ $# -gt 0 ]] && shift
  case "$command:$#" in
    strip:2) symbols_strip "$@" ;;
    *) usage ;;
  esac
fi
