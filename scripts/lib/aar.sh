#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Writes the Android library archive an app adds with
# implementation(files("libs/kestrune-VERSION.aar")):
#   AndroidManifest.xml  package PREFIX.android.kestrune, the Java package
#                        the native method binds in; minSdkVersion the
#                        lowest API level of the ABIs it carries
#   classes.jar          an empty jar (the app declares KestruneActivity)
#   R.txt                empty: no resources
#   jni/<abi>/libkestrune.so
# The same libraries, prefix and version give the same bytes.
#
# Usage: aar.sh --libs DIR --prefix PREFIX --out DIR [--version VERSION] [--min-sdk LEVEL]
#   --libs     folder of stripped <abi>/libkestrune.so (dist.sh's jniLibs)
#   --prefix   the package prefix the libraries were built for; refused
#              when their exported method is not bound to
#              PREFIX.android.kestrune.KestruneActivity
#   --out      folder to write kestrune-VERSION.aar into
#   --version  default: the VERSION file
#   --min-sdk  default: the lowest of the oldest API levels of the ABIs in
#              DIR (android/abis.txt)
# Exit status 0 written (its path printed), 1 refused or failed (the reason
# on standard error; nothing written), 2 bad arguments.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/android.sh"
. "$root/scripts/lib/symbols.sh"

usage() {
  sed -n '/^# Usage:/,/^# Exit/s/^# \{0,1\}//p' "$0" | sed '$d' >&2
  exit 2
}
refuse() {
  echo "aar.sh: $*; nothing written" >&2
  exit 1
}
libs=
prefix=
out=
version=
min_sdk=
while [[ $# -gt 0 ]]; do
  case "$1" in
    --libs) libs=${2-} ;;
    --prefix) prefix=${2-} ;;
    --out) out=${2-} ;;
    --version) version=${2-} ;;
    --min-sdk) min_sdk=${2-} ;;
    *) usage ;;
  esac
  shift 2 || usage
done
[[ -n "$libs" && -n "$prefix" && -n "$out" ]] || usage
[[ -d "$libs" ]] || refuse "$libs is not a folder"
[[ -n "$version" ]] || version=$(tr -d '[:space:]' <"$root/VERSION")
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+([-+][0-9A-Za-z.-]+)?$ ]] || refuse "version '$version' is not MAJOR.MINOR.PATCH"
# A dotted Java package of ASCII identifiers; the libraries' own symbol
# below settles the rest.
[[ "$prefix" =~ ^[A-Za-z_][A-Za-z0-9_]*(\.[A-Za-z_][A-Za-z0-9_]*)*$ ]] ||
  refuse "prefix '$prefix' is not a dotted Java package name"

# --- The libraries -----------------------------------------------------------------
# JNI spells an underscore as _1 and a dot as _.
mangled=$(sed 's/_/_1/g; s/\./_/g' <<<"$prefix")
expected_symbol=Java_${mangled}_android_kestrune_KestruneActivity_effectNative
abis=()
for library in "$libs"/*/libkestrune.so; do
  [[ -f "$library" ]] || continue
  abi=$(basename "$(dirname "$library")")
  [[ " ${ANDROID_ABIS[*]} " == *" $abi "* ]] || refuse "$library: '$abi' is not an Android ABI (${ANDROID_ABIS[*]})"
  symbols_has_debug_info "$library" && refuse "$library has debug information: pass the stripped libraries (jniLibs), not the symbols"
  exported=$(llvm-readelf -W --dyn-syms "$library" | awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" { print $8 }')
  [[ "$exported" == "$expected_symbol" ]] ||
    refuse "$library exports '${exported//$'\n'/ }', not $expected_symbol: it was built for another prefix than $prefix"
  abis+=("$abi")
done
[[ ${#abis[@]} -gt 0 ]] || refuse "no <abi>/libkestrune.so in $libs"
lowest=$(android_lowest_api "${abis[@]}")
if [[ -z "$min_sdk" ]]; then
  min_sdk=$lowest
elif ! [[ "$min_sdk" =~ ^[1-9][0-9]*$ ]]; then
  refuse "--min-sdk needs an API level, not '$min_sdk'"
elif ((min_sdk < lowest)); then
  refuse "--min-sdk $min_sdk is below the oldest level these ABIs are built for ($lowest)"
fi

# --- The archive ---------------------------------------------------------------------
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
mkdir -p "$staging/aar" "$staging/jar/META-INF"
# targetSdkVersion is given so that the manifest merger, which takes a
# library without one to target its minSdkVersion, adds no permissions to
# the app for old targets (it does for levels below 16).
cat >"$staging/aar/AndroidManifest.xml" <<EOF
<?xml version="1.0" encoding="utf-8"?>
<!-- Kestrune $version: libkestrune.so for ${abis[*]}, bound to $prefix.android.kestrune.KestruneActivity -->
<manifest xmlns:android="http://schemas.android.com/apk/res/android"
    package="$prefix.android.kestrune">
    <uses-sdk android:minSdkVersion="$min_sdk" android:targetSdkVersion="35" />
</manifest>
EOF
: >"$staging/aar/R.txt"
printf 'Manifest-Version: 1.0\r\n\r\n' >"$staging/jar/META-INF/MANIFEST.MF"
python3 "$root/scripts/lib/reproducible_zip.py" --from "$staging/jar" --out "$staging/aar/classes.jar"
for abi in "${abis[@]}"; do
  mkdir -p "$staging/aar/jni/$abi"
  cp "$libs/$abi/libkestrune.so" "$staging/aar/jni/$abi/"
done
mkdir -p "$out"
aar=$out/kestrune-$version.aar
python3 "$root/scripts/lib/reproducible_zip.py" --from "$staging/aar" --out "$aar"
echo "$aar"
