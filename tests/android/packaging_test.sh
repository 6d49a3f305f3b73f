#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The packaging of the Android libraries, end to end, and a table of faults
# each check must find:
#   1. the libraries built with -g for every ABI (or taken from --symbols),
#      with the flags that keep build folders out of the debug information;
#      one ABI built in a second folder must give the same bytes;
#   2. scripts/lib/symbols.sh: stripped copies, native-debug-symbols.zip,
#      twice, byte-identical; tests/android/check_symbols.sh on them;
#   3. scripts/lib/aar.sh: the AAR, twice, byte-identical, and one without
#      armeabi (minSdkVersion 16); tests/android/check_aar.sh on both;
#   4. tests/android/check_apk.sh: the APK packaged, aligned, signed and
#      verified with aapt, zipalign and apksigner;
#   5. the faults: each planted fault makes its check fail with its message.
#
# Usage: packaging_test.sh [--symbols DIR] [--prefix PREFIX] [--work DIR]
#   --symbols  unstripped <abi>/libkestrune.so built with -g, instead of
#              building them here (the first of step 1 is then skipped)
#   --prefix   the package prefix they were or are built for (default
#              com.example.app)
#   --work     where to write (default build-android/packaging)
# Exit status 0 when everything passed, 1 when anything failed, 2 on bad
# arguments.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/packages.sh"
. "$root/scripts/android-build.sh"
here=$root/tests/android

given_symbols=
prefix=com.example.app
work=$root/build-android/packaging
usage() {
  sed -n '/^# Usage:/,/^# Exit/s/^# \{0,1\}//p' "$0" | sed '$d' >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case "$1" in
    --symbols) given_symbols=${2-} ;;
    --prefix) prefix=${2-} ;;
    --work) work=${2-} ;;
    *) usage ;;
  esac
  shift 2 || usage
done
[[ -z "$given_symbols" || -d "$given_symbols" ]] || usage
[[ -n "$prefix" && -n "$work" ]] || usage

ensure_packages "${ANDROID_BUILD_PACKAGES[@]}" llvm python3 unzip openjdk-17-jdk-headless \
  aapt zipalign apksigner android-framework-res

failures=()
fail() {
  echo "FAIL: $*" >&2
  failures+=("$1")
}
step() { echo "--- $*"; }
rm -rf "$work"
mkdir -p "$work"

# --- 1. Libraries with debug information ------------------------------------------
# -g as the NDK builds; build folders out of the debug information (the
# sources named relative to the tree, the compile folder "."); and lld's
# temporary .L symbols (riscv64 keeps them for linker relaxation) left out,
# or llvm-symbolizer names the nearest label instead of the function.
debug_cflags="-g -ffile-prefix-map=$root/= -fdebug-compilation-dir=."
debug_ldflags="-Wl,--discard-locals"
build_with_debug() { # ABI BUILD_DIR [CMAKE_ARGUMENT...]
  CFLAGS="$debug_cflags" CXXFLAGS="$debug_cflags" LDFLAGS="$debug_ldflags" android_cmake_build "$@"
}
symbols=$work/symbols
if [[ -n "$given_symbols" ]]; then
  cp -r "$given_symbols" "$symbols"
else
  for abi in "${ANDROID_ABIS[@]}"; do
    step "build with -g: $abi"
    build_with_debug "$abi" "$work/build-$abi" -DKESTRUNE_PACKAGE_PREFIX="$prefix" || { fail "build $abi"; continue; }
    mkdir -p "$symbols/$abi"
    cp "$work/build-$abi/lib/libkestrune.so" "$symbols/$abi/"
  done
  step "the same tree built in another folder gives the same bytes (x86_64)"
  if build_with_debug x86_64 "$work/build-again-x86_64" -DKESTRUNE_PACKAGE_PREFIX="$prefix"; then
    cmp "$symbols/x86_64/libkestrune.so" "$work/build-again-x86_64/lib/libkestrune.so" ||
      fail "x86_64 built in two folders differs: build paths in the file"
  else
    fail "build x86_64 again"
  fi
fi

# --- 2. Stripped copies and the symbols zip -------------------------------------------
jni_libs=$work/jniLibs
zip=$work/native-debug-symbols.zip
step "symbols.sh dist, twice"
if bash "$root/scripts/lib/symbols.sh" dist "$symbols" "$jni_libs" "$zip" &&
  cp "$zip" "$work/first.zip" && bash "$root/scripts/lib/symbols.sh" dist "$symbols" "$jni_libs" "$zip"; then
  cmp "$work/first.zip" "$zip" || fail "native-debug-symbols.zip differs between two runs"
else
  fail "symbols.sh dist"
fi
step "check_symbols.sh"
bash "$here/check_symbols.sh" --jni-libs "$jni_libs" --symbols "$symbols" --zip "$zip" || fail "check_symbols.sh"

# --- 3. The AAR --------------------------------------------------------------------------
version=$(tr -d '[:space:]' <"$root/VERSION")
aar=$work/kestrune-$version.aar
step "aar.sh, twice"
if bash "$root/scripts/lib/aar.sh" --libs "$jni_libs" --prefix "$prefix" --out "$work" >/dev/null &&
  cp "$aar" "$work/first.aar" && bash "$root/scripts/lib/aar.sh" --libs "$jni_libs" --prefix "$prefix" --out "$work" >/dev/null; then
  cmp "$work/first.aar" "$aar" || fail "the AAR differs between two runs"
  step "check_aar.sh: every ABI, minSdkVersion 8"
  bash "$here/check_aar.sh" --aar "$aar" --libs "$jni_libs" --prefix "$prefix" --min-sdk 8 || fail "check_aar.sh"
else
  fail "aar.sh"
fi
step "aar.sh and check_aar.sh without armeabi: minSdkVersion 16"
mkdir -p "$work/without-armeabi/libs"
for abi in armeabi-v7a x86; do cp -r "$jni_libs/$abi" "$work/without-armeabi/libs/"; done
if bash "$root/scripts/lib/aar.sh" --libs "$work/without-armeabi/libs" --prefix "$prefix" --out "$work/without-armeabi" >/dev/null; then
  bash "$here/check_aar.sh" --aar "$work/without-armeabi/kestrune-$version.aar" --libs "$work/without-armeabi/libs" \
    --prefix "$prefix" --min-sdk 16 || fail "check_aar.sh without armeabi"
else
  fail "aar.sh without armeabi"
fi

# --- 4. The APK ----------------------------------------------------------------------------
step "check_apk.sh"
bash "$here/check_apk.sh" --libs "$jni_libs" --prefix "$prefix" --work "$work/apk" || fail "check_apk.sh"

# --- 5. Faults ------------------------------------------------------------------------------
# Fixtures: an AAR holding an unstripped library; a build of x86_64 with -g
# but without the path flags (other build ID, build folders in it); the
# shipped folder holding an unstripped file.
faults=$work/faults
mkdir -p "$faults/aar/jni/x86_64" "$faults/path-build"
unzip -q -o -d "$faults/aar" "$aar"
cp "$symbols/x86_64/libkestrune.so" "$faults/aar/jni/x86_64/"
python3 "$root/scripts/lib/reproducible_zip.py" --from "$faults/aar" --out "$faults/unstripped.aar"
CFLAGS=-g CXXFLAGS=-g android_cmake_build x86_64 "$faults/path-build/build" -DKESTRUNE_PACKAGE_PREFIX="$prefix" ||
  fail "build x86_64 with build paths"
mkdir -p "$faults/stale/jniLibs" "$faults/stale/symbols/x86_64" "$faults/paths/symbols/x86_64" \
  "$faults/unstripped/jniLibs/x86_64" "$faults/unstripped/symbols"
cp -r "$jni_libs/x86_64" "$faults/stale/jniLibs/"
cp "$faults/path-build/build/lib/libkestrune.so" "$faults/stale/symbols/x86_64/"
cp "$faults/path-build/build/lib/libkestrune.so" "$faults/paths/symbols/x86_64/"
bash "$root/scripts/lib/symbols.sh" strip "$faults/paths/symbols/x86_64/libkestrune.so" \
  "$faults/paths/jniLibs/x86_64/libkestrune.so" || fail "symbols.sh strip on the build with build paths"
cp "$symbols/x86_64/libkestrune.so" "$faults/unstripped/jniLibs/x86_64/"
cp -r "$symbols/x86_64" "$faults/unstripped/symbols/"

# name | command | expected message
fault_cases=(
  "APK with compressed libraries|bash $here/check_apk.sh --libs $jni_libs --prefix $prefix --work $faults/apk --plant compressed|compressed \\(method 8\\), not stored"
  "APK not zipaligned|bash $here/check_apk.sh --libs $jni_libs --prefix $prefix --work $faults/apk --plant unaligned|BAD - .*past a multiple of 16384"
  "APK with a library changed after signing|bash $here/check_apk.sh --libs $jni_libs --prefix $prefix --work $faults/apk --plant tampered|DOES NOT VERIFY.*bytes differ from"
  "AAR with an unstripped library|bash $here/check_aar.sh --aar $faults/unstripped.aar --libs $jni_libs --prefix $prefix --min-sdk 8|jni/x86_64/libkestrune.so is not stripped: .debug_.*differ from"
  "aar.sh given the unstripped libraries|bash $root/scripts/lib/aar.sh --libs $symbols --prefix $prefix --out $faults/refused|has debug information"
  "aar.sh given another prefix|bash $root/scripts/lib/aar.sh --libs $jni_libs --prefix com.other --out $faults/refused|not Java_com_other_android_kestrune_KestruneActivity_effectNative: it was built for another prefix"
  "symbols from another build|bash $here/check_symbols.sh --jni-libs $faults/stale/jniLibs --symbols $faults/stale/symbols|build IDs differ"
  "build folders in the debug information|bash $here/check_symbols.sh --jni-libs $faults/paths/jniLibs --symbols $faults/paths/symbols|build folders in the debug information.*DW_AT_comp_dir"
  "shipped library not stripped|bash $here/check_symbols.sh --jni-libs $faults/unstripped/jniLibs --symbols $faults/unstripped/symbols|is not stripped: .debug_.*.symtab"
  "symbols.sh strip on a library without -g|bash $root/scripts/lib/symbols.sh strip $jni_libs/x86_64/libkestrune.so $faults/restripped.so|has no debug information"
)
for case in "${fault_cases[@]}"; do
  IFS='|' read -r name command expected <<<"$case"
  step "fault: $name"
  # shellcheck disable=SC2086  # the command is words
  if output=$($command 2>&1); then
    fail "fault not found: $name ($command passed)"
  elif ! grep -Eq -- "$expected" <<<"$(tr '\n' ' ' <<<"$output")"; then
    printf '%s\n' "$output" >&2
    fail "fault '$name': no '$expected' in the output above"
  else
    echo "    found: $(grep -E '^(FAIL|DOES NOT|ERROR|symbols.sh|aar.sh)' <<<"$output" | head -n 1)"
  fi
done
[[ ! -e "$faults/refused" ]] || fail "aar.sh wrote $faults/refused although it refused"

if [[ ${#failures[@]} -gt 0 ]]; then
  echo "packaging: ${#failures[@]} failed:" >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "packaging: symbols, AAR and APK checked; every planted fault found"
