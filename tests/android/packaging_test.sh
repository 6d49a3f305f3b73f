#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The packaging of the Android libraries that scripts/dist.sh --aar wrote,
# end to end, and a table of faults each check must find:
#   1. tests/android/check_symbols.sh: stripped copies, symbols with the
#      same build IDs and no build folder, native-debug-symbols.zip, an
#      address symbolized;
#   2. tests/android/check_aar.sh on the AAR, on one that scripts/lib/aar.sh
#      makes without armeabi (a higher minSdkVersion) and on one it makes
#      without the class;
#   3. tests/android/check_maven.sh on the Maven repository, Gradle's
#      resolution of it included; and on one that scripts/lib/maven.sh
#      writes version by version, in no order, for a group of three
#      components into a module folder with no version yet: the metadata
#      must list them in Maven's order and name the newest, not the last
#      written;
#   4. tests/android/check_apk.sh: the APK packaged, aligned, signed and
#      verified with aapt, zipalign and apksigner;
#   5. the faults: each planted fault makes its check fail with its message;
#   6. the README's llvm-symbolizer example, run as written on the arm64-v8a
#      symbols, gives a function and a line of jni/.
#
# Usage: packaging_test.sh --dist DIR --maven REPO [--prefix PREFIX] [--work DIR]
#   --dist    what scripts/dist.sh --aar wrote
#   --maven   the repository scripts/dist.sh --maven REPO wrote with it
#   --prefix  the package prefix it was built for (default com.example),
#             also the Maven group
#   --work    where to write (default build-android/packaging)
# Exit status 0 when everything passed, 1 when anything failed, 2 on bad
# arguments.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/android.sh"
here=$root/tests/android

. "$root/scripts/lib/options.sh"
dist=
maven=
prefix=com.example
work=$root/build-android/packaging
options_parse --dist= --maven= --prefix= --work= -- "$@"
[[ -d "$dist" && -d "$maven" && -n "$prefix" && -n "$work" ]] || options_refuse "needs the folders --dist and --maven"

ensure_packages "${ANDROID_BUILD_PACKAGES[@]}" "${ANDROID_PACKAGING_PACKAGES[@]}"

. "$root/scripts/lib/checks.sh"
rm -rf "$work"
mkdir -p "$work"
# Absolute: some steps run in other folders.
dist=$(cd "$dist" && pwd)
maven=$(cd "$maven" && pwd)
work=$(cd "$work" && pwd)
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
step "aar.sh --without-class and check_aar.sh --without-class"
if bash "$root/scripts/lib/aar.sh" --libs "$jni_libs" --prefix "$prefix" --out "$work/without-class" --without-class >/dev/null; then
  bash "$here/check_aar.sh" --aar "$work/without-class/kestrune-$version.aar" --libs "$jni_libs" --prefix "$prefix" \
    --min-sdk "$min_sdk" --without-class || fail "check_aar.sh --without-class"
else
  fail "aar.sh --without-class"
fi

# --- 3. The Maven repository -----------------------------------------------------------------
step "check_maven.sh: $prefix:kestrune:$version, resolved by Gradle"
bash "$here/check_maven.sh" --repo "$maven" --group "$prefix" --version "$version" --aar "$aar" --work "$work/maven" ||
  fail "check_maven.sh"

step "maven.sh, version by version, for com.acme.app, and check_maven.sh on the repository"
# Written in this order; listed in Maven's, the newest last.
written_versions=(0.10.0 2.0.0 0.9.0 1.0.0-rc1 "$version")
expected_versions="0.9.0 0.10.0 1.0.0-rc1 $version 2.0.0"
several=$work/maven-several
mkdir -p "$several/com/acme/app/kestrune"
for written in "${written_versions[@]}"; do
  # As dist.sh does: written beside, then moved over the repository.
  rm -rf "$work/maven-one"
  if files=$(bash "$root/scripts/lib/maven.sh" --aar "$aar" --group com.acme.app --version "$written" \
    --prefix "$prefix" --out "$work/maven-one" --merge-with "$several"); then
    # shellcheck disable=SC2086  # the paths are words
    (cd "$work/maven-one" && cp --parents $files "$several/")
  else
    fail "maven.sh --version $written into $several"
  fi
done
bash "$here/check_maven.sh" --repo "$several" --group com.acme.app --version "$version" --aar "$aar" \
  --versions "$expected_versions" --work "$work/maven-several-work" || fail "check_maven.sh with several versions"

# --- 4. The APK ----------------------------------------------------------------------------
step "check_apk.sh"
bash "$here/check_apk.sh" --libs "$jni_libs" --prefix "$prefix" --work "$work/apk" || fail "check_apk.sh"

# --- 5. Faults ------------------------------------------------------------------------------
# Fixtures: AARs holding an unstripped library, a proguard.txt that keeps
# nothing, a manifest package aapt2 refuses, and one made for a higher
# minSdkVersion than its ABIs need; Maven repositories with a wrong
# checksum of the AAR, the POM or the metadata, and one whose module is a
# file; x86_64 built with the NDK's -g but without the project's path
# flags (build folders in it, so another build ID); the shipped folder
# holding an unstripped file.
faults=$work/faults
# replant_aar NAME SETUP: the AAR unpacked, changed by SETUP (run in the
# unpacked folder) and packed again as $faults/NAME.aar.
replant_aar() {
  rm -rf "$faults/$1"
  mkdir -p "$faults/$1"
  unzip -q -o -d "$faults/$1" "$aar"
  (cd "$faults/$1" && eval "$2")
  python3 "$root/scripts/lib/reproducible_zip.py" --from "$faults/$1" --out "$faults/$1.aar"
}
mkdir -p "$faults/path-build"
replant_aar unstripped "cp '$symbols/x86_64/libkestrune.so' jni/x86_64/"
replant_aar keeps-nothing ": >proguard.txt"
replant_aar underscore-package "sed -i 's/package=\"[^\"]*\"/package=\"com._x1.android.kestrune\"/' AndroidManifest.xml"
bash "$root/scripts/lib/aar.sh" --libs "$jni_libs" --prefix "$prefix" --out "$faults/min-sdk-16" --min-sdk 16 >/dev/null ||
  fail "aar.sh --min-sdk 16"
for planted in aar pom metadata; do
  cp -r "$maven" "$faults/maven-$planted"
done
echo 0000000000000000000000000000000000000000 >"$(find "$faults/maven-aar" -name "kestrune-$version.aar.sha1")"
echo 00000000000000000000000000000000 >"$(find "$faults/maven-pom" -name "kestrune-$version.pom.md5")"
sha256sum /dev/null | cut -d ' ' -f 1 >"$(find "$faults/maven-metadata" -name "maven-metadata.xml.sha256")"
mkdir -p "$faults/maven-module-file/com/example"
echo "not a folder" >"$faults/maven-module-file/com/example/kestrune"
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
  "APK whose launcher is another activity|bash $here/check_apk.sh --libs $jni_libs --prefix $prefix --work $faults/apk --plant activity|launchable activity '$prefix.MainActivity', expected $prefix.android.kestrune.KestruneActivity"
  "AAR with an unstripped library|bash $here/check_aar.sh --aar $faults/unstripped.aar --libs $jni_libs --prefix $prefix --min-sdk $min_sdk|jni/x86_64/libkestrune.so is not stripped: .debug_.*differ from"
  "AAR made for minSdkVersion 16|bash $here/check_aar.sh --aar $faults/min-sdk-16/kestrune-$version.aar --libs $jni_libs --prefix $prefix --min-sdk $min_sdk|aapt: minSdkVersion '16', expected $min_sdk"
  "AAR whose proguard.txt keeps nothing|bash $here/check_aar.sh --aar $faults/keeps-nothing.aar --libs $jni_libs --prefix $prefix --min-sdk $min_sdk|proguard.txt does not keep the names"
  "AAR whose manifest package aapt2 refuses|bash $here/check_aar.sh --aar $faults/underscore-package.aar --libs $jni_libs --prefix $prefix --min-sdk $min_sdk|aapt2 link refuses AndroidManifest.xml.*not a valid Android package name"
  "aar.sh given a prefix aapt2 refuses|bash $root/scripts/lib/aar.sh --libs $jni_libs --prefix com._x1 --out $faults/refused|component '_x1' does not start with an ASCII letter, which aapt2 requires"
  "Maven repository with a wrong checksum of the AAR|bash $here/check_maven.sh --repo $faults/maven-aar --group $prefix --version $version --aar $aar --work $faults/maven-work|kestrune-$version.aar: missing or wrong checksum files: sha1"
  "Maven repository with a wrong checksum of the POM|bash $here/check_maven.sh --repo $faults/maven-pom --group $prefix --version $version --aar $aar --work $faults/maven-work|kestrune-$version.pom: missing or wrong checksum files: md5"
  "Maven repository with a wrong checksum of the metadata|bash $here/check_maven.sh --repo $faults/maven-metadata --group $prefix --version $version --aar $aar --work $faults/maven-work|maven-metadata.xml: missing or wrong checksum files: sha256"
  "maven.sh merging with a repository whose module is a file|bash $root/scripts/lib/maven.sh --aar $aar --group $prefix --version $version --prefix $prefix --out $faults/refused --merge-with $faults/maven-module-file|maven.sh: $faults/maven-module-file/${prefix//.//}/kestrune is not a folder"
  "maven.sh writing where no folder can be made|bash $root/scripts/lib/maven.sh --aar $aar --group $prefix --version $version --prefix $prefix --out /proc/kestrune|maven.sh: line [0-9]+: mkdir -p .* failed \\(exit status 1\\)"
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
    echo "    found: $(grep -E '^(FAIL|DOES NOT|ERROR|symbols.sh|aar.sh|maven.sh)' <<<"$output" | head -n 1)"
  fi
done
[[ ! -e "$faults/refused" ]] || fail "aar.sh wrote $faults/refused although it refused"

# --- 6. The README's llvm-symbolizer example ---------------------------------------------
step "the README's llvm-symbolizer example, as written, on $symbols/arm64-v8a"
example=$(grep -o 'llvm-symbolizer --obj=DIR/symbols/arm64-v8a/libkestrune\.so 0x[0-9a-f]*' "$root/README.md" | head -n 1)
if [[ -z "$example" ]]; then
  fail "no llvm-symbolizer example for DIR/symbols/arm64-v8a in the README"
else
  # The function (the innermost inlined one first), then its file and line.
  # shellcheck disable=SC2086  # the example is words
  answer=$(${example/DIR/$dist} 2>&1 | head -n 2) || true
  if [[ "$(head -n 1 <<<"$answer")" != "??" && "$(sed -n 2p <<<"$answer")" =~ ^(\./)?jni/[a-z_0-9]+\.(cpp|h):[1-9][0-9]*: ]]; then
    echo "    $example: $(tr '\n' ' ' <<<"$answer")"
  else
    fail "the README's '$example' gives '$answer', not a function and a line of jni/"
  fi
fi

checks_done "packaging" "symbols, AAR, Maven repository and APK checked; every planted fault found"
