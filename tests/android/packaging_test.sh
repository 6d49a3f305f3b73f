#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The packaging of the Android libraries that scripts/dist.sh --aar wrote,
# end to end, and a table of faults each check must find:
#   1. tests/android/check_symbols.sh: stripped copies, symbols with the
#      same build IDs and no build folder, native-debug-symbols.zip, an
#      address symbolized;
#   2. tests/android/check_aar.sh on the AAR, and on one that
#      scripts/lib/aar.sh makes without armeabi (a higher minSdkVersion);
#   3. tests/android/check_apk.sh: the APK packaged, aligned, signed and
#      verified with aapt, zipalign and apksigner;
#   4. the faults: each planted fault makes its check fail with its message.
#
# Usage: packaging_test.sh --dist DIR [--prefix PREFIX] [--work DIR]
#   --dist    what scripts/dist.sh --aar wrote
#   --prefix  the package prefix it was built for (default com.example)
#   --work    where to write (default build-android/packaging)
# Exit status 0 when everything passed, 1 when anything failed, 2 on bad
# arguments.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/android.sh"
here=$root/tests/android

dist=
prefix=com.example
work=$root/build-android/packaging
usage() {
  sed -n '/^# Usage:/,/^# Exit/s/^# \{0,1\}//p' "$0" | sed '$d' >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case "$1" in
    --dist) dist=${2-} ;;
    --prefix) prefix=${2-} ;;
    --work) work=${2-} ;;
    *) usage ;;
  esac
  shift 2 || usage
done
[[ -d "$dist" && -n "$prefix" && -n "$work" ]] || usage

ensure_packages "${ANDROID_BUILD_PACKAGES[@]}" "${ANDROID_PACKAGING_PACKAGES[@]}"

. "$root/scripts/lib/checks.sh"
rm -rf "$work"
mkdir -p "$work"
version=$(tr -d '[:space:]' <"$root/VERSION")
jni_libs=$dist/jniLibs
symbols=$dist/symbols
aar=$dist/kestrune-$version.aar
# The lowest of the ABIs' oldest API levels: the AAR's minSdkVersion, worked
# out here on its own to check aar.sh's.
lowest_api() { for abi in "$@"; do android_api_level "$abi"; done | sort -n | head -n 1; }

# --- 1. Symbols ----------------------------------------------------------------------
step "check_symbols.sh"
bash "$here/check_symbols.sh" --jni-libs "$jni_libs" --symbols "$symbols" --zip "$dist/native-debug-symbols.zip" ||
  fail "check_symbols.sh"

# --- 2. The AAR --------------------------------------------------------------------------
min_sdk=$(lowest_api "${ANDROID_ABIS[@]}")
step "check_aar.sh: every ABI, minSdkVersion $min_sdk"
bash "$here/check_aar.sh" --aar "$aar" --libs "$jni_libs" --prefix "$prefix" --min-sdk "$min_sdk" || fail "check_aar.sh"
partial=(armeabi-v7a x86)
partial_min_sdk=$(lowest_api "${partial[@]}")
step "aar.sh and check_aar.sh with ${partial[*]} only: minSdkVersion $partial_min_sdk"
mkdir -p "$work/partial/libs"
for abi in "${partial[@]}"; do cp -r "$jni_libs/$abi" "$work/partial/libs/"; done
if bash "$root/scripts/lib/aar.sh" --libs "$work/partial/libs" --prefix "$prefix" --out "$work/partial" >/dev/null; then
  bash "$here/check_aar.sh" --aar "$work/partial/kestrune-$version.aar" --libs "$work/partial/libs" \
    --prefix "$prefix" --min-sdk "$partial_min_sdk" || fail "check_aar.sh with ${partial[*]}"
else
  fail "aar.sh with ${partial[*]}"
fi

# --- 3. The APK ----------------------------------------------------------------------------
step "check_apk.sh"
bash "$here/check_apk.sh" --libs "$jni_libs" --prefix "$prefix" --work "$work/apk" || fail "check_apk.sh"

# --- 4. Faults ------------------------------------------------------------------------------
# Fixtures: an AAR holding an unstripped library; x86_64 built with the
# NDK's -g but without the project's path flags (build folders in it, so
# another build ID); the shipped folder holding an unstripped file.
faults=$work/faults
mkdir -p "$faults/aar/jni/x86_64" "$faults/path-build"
unzip -q -o -d "$faults/aar" "$aar"
cp "$symbols/x86_64/libkestrune.so" "$faults/aar/jni/x86_64/"
python3 "$root/scripts/lib/reproducible_zip.py" --from "$faults/aar" --out "$faults/unstripped.aar"
if ! cmake -S "$root/jni" -B "$faults/path-build/build" -DCMAKE_TOOLCHAIN_FILE="$root/android/toolchain.cmake" \
  -DANDROID_ABI=x86_64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_LIBRARY_OUTPUT_DIRECTORY="$faults/path-build/build/lib" \
  -DKESTRUNE_PACKAGE_PREFIX="$prefix" >"$faults/path-build.log" 2>&1 ||
  ! cmake --build "$faults/path-build/build" --target kestrune -j "$(build_jobs)" >>"$faults/path-build.log" 2>&1; then
  cat "$faults/path-build.log" >&2
  fail "build x86_64 with build paths"
fi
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

checks_done "packaging" "symbols, AAR and APK checked; every planted fault found"
