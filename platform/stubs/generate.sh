#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Generates link-time stand-ins of what an NDK's sysroot gives a link for
# an Android target:
#   - the platform libraries, as the NDK's sysroot stubs are made: one
#     shared object per symbol list beside this script (lib<name>.txt), with
#     every listed function defined as an empty body and every variable
#     (marked var) as a pointer-sized one. They only satisfy the linker
#     (--no-undefined) and give NEEDED its names; nothing ever loads them;
#   - the start files the compiler driver links into every shared library
#     unless told -nostartfiles, crtbegin_so.o and crtend_so.o, compiled
#     from crtbegin_so.c and crtend_so.c beside this script (32-bit ARM's
#     for ARMv5TE, which both ARM ABIs share a folder for, as the old NDKs'
#     arch-arm did);
#   - libgcc.a, for the driver's -lgcc: a linker script that names no file.
#     An NDK's names its compiler runtime (builtins, unwinder), of which the
#     library needs nothing; armeabi's helpers are named by the builds
#     themselves (helper_gcc in android/abis.txt), as the two ARM ABIs share
#     this folder.
#
# Usage: generate.sh --target CLANG_TARGET --sysroot DIR
#   CLANG_TARGET  clang's Android target with its API level, e.g.
#                 aarch64-linux-android21; a symbol marked introduced=N is
#                 left out below level N
#   DIR           written as the NDK lays out its sysroot, where clang
#                 looks with --sysroot: DIR/usr/lib/<triple>/<level>/lib*.so,
#                 crtbegin_so.o, crtend_so.o and libgcc.a
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/options.sh"
target=
sysroot=
options_parse --target= --sysroot= -- "$@"
[[ -n "$target" && -n "$sysroot" ]] || options_refuse "needs --target and --sysroot"

# armv7a-linux-androideabi16 -> arm-linux-androideabi and 16
level=${target##*[!0-9]}
triple=${target%"$level"}
[[ -n "$level" && -n "$triple" ]] || { echo "generate.sh: no API level in target '$target'" >&2; exit 2; }
start_target=$target
case "$triple" in
  arm*-linux-androideabi) folder=arm-linux-androideabi start_target=armv5te-linux-androideabi$level ;;
  *-linux-android) folder=$triple ;;
  *) echo "generate.sh: not an Android target: $target" >&2; exit 2 ;;
esac
out="$sysroot/usr/lib/$folder/$level"
mkdir -p "$out"

# Each file is written under a temporary name first, then renamed: parallel
# builds may share DIR.
install_file() { # NAME: from $scratch
  mv -f "$scratch" "$out/$1"
}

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
  scratch=$(mktemp "$out/.$name.XXXXXX")
  # The empty bodies are not the library functions they are named after.
  printf '/* Link-time stand-in of %s.so, from platform/stubs/%s.txt. */\n%s\n' "$name" "$name" "$source" |
    clang --target="$target" -fno-builtin -w -fuse-ld=lld -nostdlib -shared -Wl,-soname,"$name.so" -x c - -o "$scratch"
  install_file "$name.so"
done

# Compiled as the platform compiles its own code: each function in its own
# section, so that --gc-sections drops what the library does not call. lld
# keeps the first ARM attributes section it reads: without one of their
# own, the ARMv5TE start files leave the library's.
for start_file in crtbegin_so crtend_so; do
  scratch=$(mktemp "$out/.$start_file.XXXXXX")
  clang --target="$start_target" -fPIC -O2 -ffunction-sections -fdata-sections -Wall -Wextra -Werror \
    -c "$here/$start_file.c" -o "$scratch"
  [[ "$folder" != arm-linux-androideabi ]] || llvm-objcopy --remove-section=.ARM.attributes "$scratch"
  install_file "$start_file.o"
done

scratch=$(mktemp "$out/.libgcc.XXXXXX")
printf '/* Link-time stand-in of the compiler runtime: nothing in it is needed. */\n' >"$scratch"
install_file libgcc.a
