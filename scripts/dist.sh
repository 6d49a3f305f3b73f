#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds libkestrune.so for the Android ABIs with clang and lld, as an app's
# NDK build would (debug information included), checks each file and
# writes, with no NDK needed:
#   DIR/jniLibs/<abi>/libkestrune.so  for every ABI of android/abis.txt,
#                                     stripped as the Android Gradle plugin
#                                     packages it: the folder an app copies
#                                     to app/src/main/jniLibs
#   DIR/symbols/<abi>/libkestrune.so  the same libraries unstripped, with the
#                                     same build IDs, for ndk-stack and
#                                     llvm-symbolizer
#   DIR/native-debug-symbols.zip      those, as <abi>/libkestrune.so: the
#                                     file Play Console takes
#   DIR/kestrune-VERSION.aar          with --aar or --maven: an Android library archive
#                                     of the stripped libraries and the
#                                     compiled KestruneActivity
#                                     (scripts/lib/aar.sh)
#   DIR/selftest/<abi>/kestrune-selftest
#                                     the static self-test a phone runs from
#                                     adb shell (tools/selftest/)
#   DIR/VERSION                       the version they are
#   DIR/COMPILER                      the clang and lld that built them
#   DIR/SHA256SUMS                    the checksums of all of these
#
# and with --maven REPO, a local Maven repository holding that AAR as
# GROUP:kestrune:VERSION (scripts/lib/maven.sh).
#
# Usage: scripts/dist.sh [--prefix PREFIX] [--out DIR] [--aar] [--maven REPO] [--group GROUP] [--without-class]
#                        [--compiler clang-N]
#   --prefix  the app's package prefix, e.g. com.acme (default com.example):
#             the native method's class is PREFIX.android.kestrune.KestruneActivity
#   --out     the folder to write (default: dist in the current folder)
#   --aar     also write the AAR
#   --maven   also write the AAR into the Maven repository REPO (and into
#             the folder, as with --aar)
#   --group   its Maven group (default: the prefix)
#   --without-class
#             an AAR without KestruneActivity, for an app that declares
#             the class itself
#   --compiler
#             Debian's clang release to build with, e.g. clang-14 (default:
#             KESTRUNE_CLANG, else clang.default in android/abis.txt)
# DIR and REPO are taken from the current folder, as every path is; the
# messages name them in full. The files land in DIR (and REPO) only once
# every ABI has built and passed, each one replaced whole; only these files
# are replaced there. Without --aar or --maven, an AAR of this version left
# in DIR by an earlier run is removed, as it would no longer hold these
# libraries, and the last line says so. A prefix that is no package prefix
# is refused, naming the character or the rule it breaks
# (scripts/lib/prefix.sh), and with --aar and --maven one that cannot name
# an AAR's manifest. The same tree gives the same bytes, wherever it is
# built.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/lib/android.sh"
. "$root/scripts/lib/symbols.sh"

. "$root/scripts/lib/options.sh"
. "$root/scripts/lib/prefix.sh"
out=dist
prefix=
aar=
maven=
group=
without_class=
compiler=
options_parse --prefix= --out= --aar --maven= --group= --without-class --compiler= -- "$@"
# Taken from the caller's folder, named in full from here on.
out=$(realpath -m -- "$out")
[[ -z "$maven" ]] || maven=$(realpath -m -- "$maven")
prefix_args=()
[[ -z "$prefix" ]] || prefix_args=(-DKESTRUNE_PACKAGE_PREFIX="$prefix")
aar_options=()
[[ -z "$without_class" ]] || aar_options+=(--without-class)
version=$(tr -d '[:space:]' <"$root/VERSION")
nothing_written() {
  echo "dist.sh: $*; nothing written to $out${maven:+ or $maven}" >&2
  exit 1
}
# What the build, an AAR's manifest or a Maven group refuses, refused
# before building.
for folder in "$out" ${maven:+"$maven"}; do
  [[ ! -e "$folder" || -d "$folder" ]] || nothing_written "$folder exists and is not a folder"
done
if [[ -n "$prefix" ]]; then
  problem=$(prefix_problem "$prefix")
  [[ -z "$problem" ]] || nothing_written "--prefix '$prefix' is not a package prefix: $problem"
fi
if [[ -n "$aar$maven" ]]; then
  problem=$(prefix_manifest_problem "${prefix:-com.example}")
  [[ -z "$problem" ]] || nothing_written "--prefix '${prefix:-com.example}' cannot make an AAR: $problem"
  if [[ -n "$group" ]]; then
    problem=$(bash "$root/scripts/lib/maven.sh" --check-group "$group" 2>&1) || nothing_written "--group '$group': ${problem#maven.sh: }"
  fi
fi

packages=("${ANDROID_BUILD_PACKAGES[@]}")
# javac compiles the AAR's class.
[[ -z "$aar$maven" ]] || packages+=(openjdk-17-jdk-headless)
ensure_packages "${packages[@]}"
android_use_compiler "$compiler" || { echo "dist.sh: nothing written to $out" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=
for abi in "${ANDROID_ABIS[@]}"; do
  echo "=== $abi"
  build=$work/build-$abi
  android_cmake_build "$abi" "$build" "${prefix_args[@]}" || nothing_written "$abi did not build"
  [[ -n "$prefix" ]] || prefix=$(sed -n 's/^KESTRUNE_PACKAGE_PREFIX:STRING=//p' "$build/CMakeCache.txt")
  library=$build/lib/libkestrune.so
  android_check_library "$library" "$(android_exported_symbol "$build")" "$abi" "$(android_api_level "$abi")" ||
    nothing_written "$abi failed the ELF checks"
  mkdir -p "$work/symbols/$abi"
  cp "$library" "$work/symbols/$abi/libkestrune.so"

  selftest=$work/selftest-build-$abi/bin/kestrune-selftest
  if ! android_selftest_build "$abi" "$work/selftest-build-$abi" "${prefix_args[@]}" ||
    ! bash "$root/scripts/lib/check_static.sh" --file "$selftest" --target "$abi"; then
    nothing_written "$abi's self-test failed"
  fi
  mkdir -p "$work/selftest/$abi"
  cp "$selftest" "$work/selftest/$abi/kestrune-selftest"
done

# The stripped copies the app ships pass the same checks.
symbols_dist "$work/symbols" "$work/jniLibs" "$work/native-debug-symbols.zip" || nothing_written "stripping failed"
for abi in "${ANDROID_ABIS[@]}"; do
  ! symbols_has_debug_info "$work/jniLibs/$abi/libkestrune.so" || nothing_written "the stripped $abi library has debug information"
  android_check_library "$work/jniLibs/$abi/libkestrune.so" "$(android_exported_symbol "$work/build-$abi")" "$abi" \
    "$(android_api_level "$abi")" || nothing_written "the stripped $abi library failed the ELF checks"
done
files=("${ANDROID_ABIS[@]/#/jniLibs/}")
files=("${files[@]/%//libkestrune.so}")
symbol_files=("${ANDROID_ABIS[@]/#/symbols/}")
files+=("${symbol_files[@]/%//libkestrune.so}" native-debug-symbols.zip)
selftests=("${ANDROID_ABIS[@]/#/selftest/}")
files+=("${selftests[@]/%//kestrune-selftest}")
if [[ -n "$aar$maven" ]]; then
  bash "$root/scripts/lib/aar.sh" --libs "$work/jniLibs" --prefix "$prefix" --version "$version" --out "$work" \
    "${aar_options[@]}" >/dev/null 2>"$work/aar.log" || nothing_written "the AAR was not made: $(tail -n 1 "$work/aar.log")"
  files+=("kestrune-$version.aar")
fi
maven_files=()
if [[ -n "$maven" ]]; then
  bash "$root/scripts/lib/maven.sh" --aar "$work/kestrune-$version.aar" --group "${group:-$prefix}" \
    --version "$version" --prefix "$prefix" --out "$work/maven" --merge-with "$maven" >"$work/maven.list" \
    2>"$work/maven.log" || nothing_written "the Maven repository was not made: $(tail -n 1 "$work/maven.log")"
  mapfile -t maven_files <"$work/maven.list"
  [[ ${#maven_files[@]} -gt 0 ]] || nothing_written "the Maven repository was not made: maven.sh listed no file"
fi
echo "$version" >"$work/VERSION"
android_compiler_version >"$work/COMPILER"
files+=(VERSION COMPILER)
(cd "$work" && sha256sum -- "${files[@]}" >SHA256SUMS)
files+=(SHA256SUMS)

# place_problem FOLDER FILE...: why a file cannot be put at FOLDER/FILE (a
# file where a folder must be, a folder where the file goes, a folder that
# cannot be written), for the first such file; nothing when all can.
place_problem() {
  local folder=$1 file path
  shift
  for file in "$@"; do
    path=$folder/$file
    if [[ -d "$path" ]]; then
      echo "$path is a folder"
      return
    fi
    path=$(dirname "$path")
    while [[ ! -e "$path" ]]; do path=$(dirname "$path"); done
    if [[ ! -d "$path" ]]; then
      echo "$path exists and is not a folder"
      return
    elif [[ ! -w "$path" ]]; then
      echo "$path cannot be written"
      return
    fi
  done
}
problem=$(place_problem "$out" "${files[@]}")
[[ -z "$problem" ]] || nothing_written "$problem"
if [[ -n "$maven" ]]; then
  problem=$(place_problem "$maven" "${maven_files[@]}")
  [[ -z "$problem" ]] || nothing_written "the Maven repository cannot take its files: $problem"
fi

# Copied next to their places first, then renamed into them: each file is
# either the old one or the whole new one.
mkdir -p "$out"
for file in "${files[@]}"; do
  mkdir -p "$(dirname "$out/$file")"
  cp "$work/$file" "$out/$file.new"
done
for file in "${maven_files[@]}"; do
  mkdir -p "$(dirname "$maven/$file")"
  cp "$work/maven/$file" "$maven/$file.new"
done
for file in "${files[@]}"; do
  mv -f "$out/$file.new" "$out/$file"
done
for file in "${maven_files[@]}"; do
  mv -f "$maven/$file.new" "$maven/$file"
done
removed=
if [[ -z "$aar$maven" && -f "$out/kestrune-$version.aar" ]]; then
  rm -f "$out/kestrune-$version.aar"
  removed=$out/kestrune-$version.aar
fi
echo "Wrote $out (Kestrune $version, package prefix $prefix, built with $(clang --version | head -n 1)):"
sed 's/^/  /' "$out/SHA256SUMS"
if [[ -n "$maven" ]]; then
  group=${group:-$prefix}
  echo "Wrote the Maven repository $maven: $group:kestrune:$version, in $maven/${group//.//}/kestrune/"
fi
if [[ -n "$removed" ]]; then
  echo "Removed $removed, an earlier run's AAR: it does not hold these libraries (--aar writes a new one)"
fi
