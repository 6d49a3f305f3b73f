#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Writes the Android library archive an app adds with one dependency line
# (from the Maven repository scripts/lib/maven.sh makes of it, or as
# implementation(files("libs/kestrune-VERSION.aar"))):
#   AndroidManifest.xml  package PREFIX.android.kestrune, the Java package
#                        the native method binds in; minSdkVersion the
#                        lowest API level of the ABIs it carries
#   classes.jar          PREFIX.android.kestrune.KestruneActivity compiled
#                        from jni/KestruneActivity.java.in to Java 8 class
#                        files; with --without-class a jar without it, for
#                        an app that declares the class itself
#   proguard.txt         the consumer rule that keeps the class's and the
#                        native method's names through R8 or ProGuard
#   R.txt, res/          empty: no resources
#   META-INF/com/android/build/gradle/aar-metadata.properties
#                        the metadata the Android Gradle plugin checks
#   jni/<abi>/libkestrune.so
# The same libraries, prefix and version give the same bytes.
#
# Usage: aar.sh --libs DIR --prefix PREFIX --out DIR [--version VERSION] [--min-sdk LEVEL] [--without-class]
#        aar.sh --check-prefix PREFIX
#   --libs     folder of stripped <abi>/libkestrune.so (dist.sh's jniLibs)
#   --prefix   the package prefix the libraries were built for; refused
#              when their exported method is not bound to
#              PREFIX.android.kestrune.KestruneActivity, when PREFIX is
#              not a package prefix, or when PREFIX.android.kestrune is not
#              a package aapt2 accepts in a manifest (every component
#              starting with an ASCII letter, at most 223 characters), the
#              reason naming the character or rule (scripts/lib/prefix.sh)
#   --out      folder to write kestrune-VERSION.aar into
#   --version  default: the VERSION file
#   --min-sdk  default: the lowest of the oldest API levels of the ABIs in
#              DIR (android/abis.txt)
#   --without-class  classes.jar without KestruneActivity
#   --check-prefix   only say whether PREFIX is a package prefix that can
#                    name an AAR's manifest
# Exit status 0 written (its path printed), 1 refused or failed (the reason
# on standard error; nothing written), 2 bad arguments.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/android.sh"
. "$root/scripts/lib/symbols.sh"

refuse() {
  echo "aar.sh: $*; nothing written" >&2
  exit 1
}
. "$root/scripts/lib/prefix.sh"

libs=
prefix=
out=
version=
min_sdk=
without_class=
check_prefix=
. "$root/scripts/lib/options.sh"
options_parse --libs= --prefix= --out= --version= --min-sdk= --check-prefix= --without-class -- "$@"
with_class=yes
[[ -z "$without_class" ]] || with_class=
if [[ -n "$check_prefix" ]]; then
  problem=$(prefix_problem "$check_prefix")
  [[ -z "$problem" ]] || { echo "aar.sh: prefix '$check_prefix' is not a package prefix: $problem" >&2; exit 1; }
  problem=$(prefix_manifest_problem "$check_prefix")
  [[ -z "$problem" ]] || { echo "aar.sh: prefix '$check_prefix' cannot make an AAR: $problem" >&2; exit 1; }
  exit 0
fi
[[ -n "$libs" && -n "$prefix" && -n "$out" ]] || options_refuse "needs --libs, --prefix and --out, or --check-prefix"
[[ -d "$libs" ]] || refuse "$libs is not a folder"
[[ -n "$version" ]] || version=$(tr -d '[:space:]' <"$root/VERSION")
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+([-+][0-9A-Za-z.-]+)?$ ]] || refuse "version '$version' is not MAJOR.MINOR.PATCH"
# The libraries' own symbol below settles the rest.
problem=$(prefix_problem "$prefix")
[[ -z "$problem" ]] || refuse "prefix '$prefix' is not a package prefix: $problem"
problem=$(prefix_manifest_problem "$prefix")
[[ -z "$problem" ]] || refuse "prefix '$prefix' cannot make an AAR: $problem"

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
package=$prefix.android.kestrune
mkdir -p "$staging/aar/res" "$staging/aar/META-INF/com/android/build/gradle" "$staging/jar/META-INF"
# targetSdkVersion is given so that the manifest merger, which takes a
# library without one to target its minSdkVersion, applies none of its
# implied-permission rules for libraries of old targets (below 4, and
# below 16 for some permissions) to the app.
cat >"$staging/aar/AndroidManifest.xml" <<EOF
<?xml version="1.0" encoding="utf-8"?>
<!-- Kestrune $version: libkestrune.so for ${abis[*]}, bound to $package.KestruneActivity -->
<manifest xmlns:android="http://schemas.android.com/apk/res/android"
    package="$package">
    <uses-sdk android:minSdkVersion="$min_sdk" android:targetSdkVersion="35" />
</manifest>
EOF
: >"$staging/aar/R.txt"
# As the Android Gradle plugin writes it. The class needs nothing newer
# than API level 1 to compile against.
cat >"$staging/aar/META-INF/com/android/build/gradle/aar-metadata.properties" <<EOF
aarFormatVersion=1.0
aarMetadataVersion=1.0
minCompileSdk=1
minCompileSdkExtension=0
minAndroidGradlePluginVersion=1.0.0
coreLibraryDesugaringEnabled=false
EOF
# The app's R8 or ProGuard run applies this rule: the library's symbol
# names the class and the method, so neither may be renamed. It holds for
# a class the app declares itself too.
cat >"$staging/aar/proguard.txt" <<EOF
# Kestrune: libkestrune.so's one export names this class and method.
-keepclasseswithmembernames,includedescriptorclasses class $package.KestruneActivity {
    public native void effectNative(android.graphics.Bitmap);
}
EOF
printf 'Manifest-Version: 1.0\r\n\r\n' >"$staging/jar/META-INF/MANIFEST.MF"
if [[ -n "$with_class" ]]; then
  # Java 8 class files, what every Android build's dexer takes, compiled
  # against the host stand-in of android.graphics.Bitmap; the class keeps
  # to what API level 1 has (tests/android/check_aar.sh checks each call).
  source_dir=$staging/src/${package//.//}
  mkdir -p "$source_dir"
  sed "s/@KESTRUNE_JAVA_PACKAGE@/$package/g" "$root/jni/KestruneActivity.java.in" >"$source_dir/KestruneActivity.java"
  # The stand-in is read from the source path and compiled into nothing.
  javac --release 8 -encoding UTF-8 -Xlint:all -Werror -sourcepath "$root/platform/jvm/java" -implicit:none \
    -d "$staging/jar" "$source_dir/KestruneActivity.java" >&2 || refuse "KestruneActivity did not compile"
fi
python3 "$root/scripts/lib/reproducible_zip.py" --from "$staging/jar" --out "$staging/aar/classes.jar"
for abi in "${abis[@]}"; do
  mkdir -p "$staging/aar/jni/$abi"
  cp "$libs/$abi/libkestrune.so" "$staging/aar/jni/$abi/"
done
mkdir -p "$out"
aar=$out/kestrune-$version.aar
python3 "$root/scripts/lib/reproducible_zip.py" --from "$staging/aar" --out "$aar"
echo "$aar"
