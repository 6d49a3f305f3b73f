#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds libkestrune.so for the Android ABIs with clang and lld, as an app's
# build would, checks each file and writes, with no NDK needed:
#   DIR/jniLibs/<abi>/libkestrune.so  for every ABI of android/abis.txt: the
#                                     folder an app copies to app/src/main/jniLibs
#   DIR/selftest/<abi>/kestrune-selftest
#                                     the static self-test a phone runs from
#                                     adb shell (tools/selftest/)
#   DIR/SHA256SUMS                    their checksums
#
# Usage: scripts/dist.sh [--prefix PREFIX] [--out DIR]
#   --prefix  the app's package prefix, e.g. com.acme (default com.example):
#             the native method's class is PREFIX.android.kestrune.KestruneActivity
#   --out     the folder to write (default dist)
# The files land in DIR only once every ABI has built and passed; only
# these files are replaced there.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/lib/android.sh"

usage() {
  sed -n '/^# Usage:/,/^# The files/s/^# \{0,1\}//p' "$0" | sed '$d' >&2
  exit 2
}
prefix_args=()
out=$root/dist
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

  selftest=$work/selftest-build-$abi/bin/kestrune-selftest
  if ! android_selftest_build "$abi" "$work/selftest-build-$abi" "${prefix_args[@]}" ||
    ! bash "$root/tests/elf/check_static.sh" --file "$selftest" --target "$abi"; then
    echo "dist.sh: $abi's self-test failed; nothing written to $out" >&2
    exit 1
  fi
  mkdir -p "$work/selftest/$abi"
  cp "$selftest" "$work/selftest/$abi/kestrune-selftest"
done
files=("${ANDROID_ABIS[@]/#/jniLibs/}")
files=("${files[@]/%//libkestrune.so}")
selftests=("${ANDROID_ABIS[@]/#/selftest/}")
files+=("${selftests[@]/%//kestrune-selftest}")
(cd "$work" && sha256sum -- "${files[@]}" >SHA256SUMS)
files+=(SHA256SUMS)

# Copied next to their places first, then renamed into them: each file is
# either the old one or the whole new one.
mkdir -p "$out"
for file in "${files[@]}"; do
  mkdir -p "$(dirname "$out/$file")"
  cp "$work/$file" "$out/$file.new"
done
for file in "${files[@]}"; do
  mv -f "$out/$file.new" "$out/$file"
done
echo "Wrote $out:"
sed 's/^/  /' "$out/SHA256SUMS"
