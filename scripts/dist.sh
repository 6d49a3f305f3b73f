#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds libkestrune.so for the Android ABIs with clang and lld, as an app's
# build would, checks each file and writes the folder an app copies to
# app/src/main/jniLibs, with no NDK needed:
#   DIR/<abi>/libkestrune.so for armeabi, armeabi-v7a, arm64-v8a, x86,
#   x86_64 and riscv64, DIR/selftest/<abi>/kestrune-selftest (the static
#   self-test a phone runs from adb shell, tools/selftest/) and
#   DIR/SHA256SUMS
#
# Usage: scripts/dist.sh [--prefix PREFIX] [--out DIR]
#   --prefix  the app's package prefix, e.g. com.acme (default com.example):
#             the native method's class is PREFIX.android.kestrune.KestruneActivity
#   --out     the folder to write (default dist/jniLibs)
# The files land in DIR only once every ABI has built and passed; only
# these files are replaced there.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/packages.sh"
. "$root/scripts/android-build.sh"

usage() {
  sed -n '/^# Usage:/,/^# The files/s/^# \{0,1\}//p' "$0" | sed '$d' >&2
  exit 2
}
prefix_args=()
out=$root/dist/jniLibs
while [[ $# -gt 0 ]]; do
  case "$1" in
    --prefix)
      [[ $# -ge 2 ]] || { echo "dist.sh: --prefix needs a value" >&2; usage; }
      prefix_args=(-DKESTRUNE_PACKAGE_PREFIX="$2")
      shift 2
      ;;
    --out)
      [[ $# -ge 2 && -n "$2" ]] || { echo "dist.sh: --out needs a folder" >&2; usage; }
      out=$2
      shift 2
      ;;
    -h | --help) usage ;;
    *)
      echo "dist.sh: unknown option '$1'" >&2
      usage
      ;;
  esac
done
if [[ -e "$out" && ! -d "$out" ]]; then
  echo "dist.sh: $out exists and is not a folder" >&2
  exit 1
fi

ensure_packages "${ANDROID_BUILD_PACKAGES[@]}"

# dist_selftest ABI BUILD STAGE: builds kestrune-selftest in the library's
# build folder, checks that it is static and puts it in
# STAGE/selftest/<abi>/; its path under STAGE joins selftest_files.
selftest_files=()
dist_selftest() {
  local abi=$1 build=$2 stage=$3
  local selftest=$build/bin/kestrune-selftest
  if ! cmake --build "$build" --target kestrune-selftest -j "${KESTRUNE_JOBS:-$(build_jobs)}" >>"$build.log" 2>&1; then
    echo "building kestrune-selftest for $abi failed:" >&2
    cat "$build.log" >&2
    return 1
  fi
  bash "$root/tests/elf/check_static.sh" --file "$selftest" --target "$abi" || return 1
  mkdir -p "$stage/selftest/$abi"
  cp "$selftest" "$stage/selftest/$abi/kestrune-selftest"
  selftest_files+=("selftest/$abi/kestrune-selftest")
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for abi in "${ANDROID_ABIS[@]}"; do
  echo "=== $abi"
  build=$work/build-$abi
  if ! android_cmake_build "$abi" "$build" "${prefix_args[@]}"; then
    echo "dist.sh: nothing written to $out" >&2
    exit 1
  fi
  library=$build/lib/libkestrune.so
  if ! android_check_library "$library" "$(android_exported_symbol "$build")" "$abi" "$(android_api_level "$abi")"; then
    echo "dist.sh: $abi failed the ELF checks; nothing written to $out" >&2
    exit 1
  fi
  mkdir -p "$work/jniLibs/$abi"
  cp "$library" "$work/jniLibs/$abi/libkestrune.so"
  if ! dist_selftest "$abi" "$build" "$work/jniLibs"; then
    echo "dist.sh: $abi's self-test failed; nothing written to $out" >&2
    exit 1
  fi
done
(cd "$work/jniLibs" && sha256sum -- */libkestrune.so "${selftest_files[@]}" >SHA256SUMS)

# Copied next to their places first, then renamed into them: each file is
# either the old one or the whole new one.
mkdir -p "$out"
for file in "${ANDROID_ABIS[@]/%//libkestrune.so}" "${selftest_files[@]}" SHA256SUMS; do
  mkdir -p "$(dirname "$out/$file")"
  cp "$work/jniLibs/$file" "$out/$file.new"
done
for file in "${ANDROID_ABIS[@]/%//libkestrune.so}" "${selftest_files[@]}" SHA256SUMS; do
  mv -f "$out/$file.new" "$out/$file"
done
echo "Wrote $out:"
sed 's/^/  /' "$out/SHA256SUMS"
