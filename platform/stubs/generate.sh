#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Generates link-time stand-ins of the Android platform libraries the
# library links against, as the NDK's sysroot stubs are made: one shared
# object per symbol list beside this script (lib<name>.txt), with every
# listed function defined as an empty body and every variable (marked var)
# as a pointer-sized one. They only satisfy the linker
# (--no-undefined) and give NEEDED its names; nothing ever loads them.
#
# Usage: generate.sh --target CLANG_TARGET --sysroot DIR
#   CLANG_TARGET  clang's Android target with its API level, e.g.
#                 aarch64-linux-android21; a symbol marked introduced=N is
#                 left out below level N
#   DIR           written as the NDK lays out its sysroot, where clang
#                 looks with --sysroot: DIR/usr/lib/<triple>/<level>/lib*.so
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
target=
sysroot=
usage() {
  sed -n '/^# Usage:/,/^[^#]/s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case "$1" in
    --target) target=${2-} ;;
    --sysroot) sysroot=${2-} ;;
    *) usage ;;
  esac
  shift 2 || usage
done
[[ -n "$target" && -n "$sysroot" ]] || usage

# armv7a-linux-androideabi16 -> arm-linux-androideabi and 16
level=${target##*[!0-9]}
triple=${target%"$level"}
[[ -n "$level" && -n "$triple" ]] || { echo "generate.sh: no API level in target '$target'" >&2; exit 2; }
case "$triple" in
  arm*-linux-androideabi) folder=arm-linux-androideabi ;;
  *-linux-android) folder=$triple ;;
  *) echo "generate.sh: not an Android target: $target" >&2; exit 2 ;;
esac
out="$sysroot/usr/lib/$folder/$level"
mkdir -p "$out"

for list in "$here"/lib*.txt; do
  name=$(basename "$list" .txt)
  # "symbol [introduced=N] [var]" lines; # starts a comment.
  source=$(awk -v level="$level" '
    { sub(/#.*/, "") }
    NF == 0 { next }
    {
      since = 0
      variable = 0
      for (i = 2; i <= NF; i++) {
        if ($i ~ /^introduced=[0-9]+$/) since = substr($i, 12) + 0
        else if ($i == "var") variable = 1
      }
      if (level + 0 < since) next
      if (variable) printf "void *%s = 0;\n", $1
      else printf "void %s(void) {}\n", $1
    }' "$list")
  # Written under a temporary name first: parallel builds may share DIR.
  scratch=$(mktemp "$out/.$name.XXXXXX")
  printf '/* Link-time stand-in of %s.so, from platform/stubs/%s.txt. */\n%s\n' "$name" "$name" "$source" |
    clang --target="$target" -fuse-ld=lld -nostdlib -shared -Wl,-soname,"$name.so" -x c - -o "$scratch"
  mv -f "$scratch" "$out/$name.so"
done
