#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks an AAR written by scripts/lib/aar.sh against the libraries it was
# made from:
#   - its entries are exactly AndroidManifest.xml, classes.jar, proguard.txt,
#     R.txt, an empty res/, META-INF/com/android/build/gradle/
#     aar-metadata.properties and jni/<abi>/libkestrune.so for each ABI of
#     LIBS; R.txt is empty, and the metadata is the Android Gradle plugin's
#     format 1.0 asking for no compileSdk above LEVEL;
#   - classes.jar holds PREFIX.android.kestrune.KestruneActivity and no
#     other class (none with --without-class): Java 8 class files, a public
#     constructor, the native instance method effectNative(Bitmap), the
#     guard toNegativeGray(Bitmap), libkestrune loaded when the class is,
#     and every android.* member it calls or reads one that API level LEVEL
#     has (the table below);
#   - proguard.txt keeps the names: ProGuard, run with it over classes.jar
#     and a caller of the class, as an app's R8 or ProGuard run is, renames
#     neither the class nor effectNative;
#   - the platform's aapt reads the manifest: compiled with aapt package
#     against the platform's framework-res.apk into a scratch APK (aapt
#     dumps compiled manifests only), aapt dump badging names package
#     PREFIX.android.kestrune and sdkVersion LEVEL, and aapt dump xmltree
#     shows no element but <manifest> and <uses-sdk>: nothing for the
#     manifest merger to add to the app (no permission, no component); and
#     aapt2, the Android Gradle plugin's linker, links it as a library's;
#   - each jni/<abi>/libkestrune.so is stripped (no .symtab, no .debug_*
#     sections) and byte-equal to LIBS/<abi>/libkestrune.so.
#
# Usage: check_aar.sh --aar FILE --libs DIR --prefix PREFIX --min-sdk LEVEL [--without-class]
# Exit status 0 when every check passed, 1 when one failed, 2 on bad
# arguments. KESTRUNE_FRAMEWORK_RES names another framework-res.apk.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/symbols.sh"
framework_res=${KESTRUNE_FRAMEWORK_RES:-/usr/share/android-framework-res/framework-res.apk}

aar=
libs=
prefix=
min_sdk=
without_class=
. "$here/../../scripts/lib/options.sh"
options_parse --aar= --libs= --prefix= --min-sdk= --without-class -- "$@"
with_class=yes
[[ -z "$without_class" ]] || with_class=
[[ -n "$aar" && -d "$libs" && -n "$prefix" && "$min_sdk" =~ ^[1-9][0-9]*$ ]] || options_refuse "needs --aar, the folder --libs, --prefix and a number --min-sdk"
[[ -f "$framework_res" ]] || { echo "FAIL: no $framework_res (Debian's android-framework-res)" >&2; exit 1; }

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
finish() {
  if [[ "$failures" -gt 0 ]]; then
    echo "check_aar.sh: $aar: $failures check(s) failed" >&2
    exit 1
  fi
  echo "check_aar.sh: $aar checked"
  exit 0
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- Layout ----------------------------------------------------------------------
if ! listing=$(unzip -Z1 "$aar" 2>&1) || ! unzip -q -d "$work/aar" "$aar" >"$work/unzip.log" 2>&1; then
  fail "$aar is not a readable zip archive: $listing$(cat "$work/unzip.log" 2>/dev/null)"
  finish
fi
package=$prefix.android.kestrune
class_entry=${package//.//}/KestruneActivity.class
expected=$(
  printf '%s\n' AndroidManifest.xml classes.jar proguard.txt R.txt res/ \
    META-INF/com/android/build/gradle/aar-metadata.properties
  for library in "$libs"/*/libkestrune.so; do
    [[ -f "$library" ]] && echo "jni/$(basename "$(dirname "$library")")/libkestrune.so"
  done
)
if [[ "$(LC_ALL=C sort <<<"$listing")" == "$(LC_ALL=C sort <<<"$expected")" ]]; then
  pass "entries: $(tr '\n' ' ' <<<"$listing")"
else
  fail "entries differ from the expected layout (< found, > expected):"$'\n'"$(diff <(LC_ALL=C sort <<<"$listing") <(LC_ALL=C sort <<<"$expected") | grep '^[<>]')"
fi

# --- R.txt, res/ and the metadata ------------------------------------------------------
if [[ -f "$work/aar/R.txt" && ! -s "$work/aar/R.txt" ]]; then
  pass "R.txt empty"
else
  fail "R.txt missing or not empty"
fi
metadata=$work/aar/META-INF/com/android/build/gradle/aar-metadata.properties
metadata_value() { sed -n "s/^$1=//p" "$metadata" 2>/dev/null; }
min_compile_sdk=$(metadata_value minCompileSdk)
if [[ "$(metadata_value aarFormatVersion)" == 1.0 && "$(metadata_value aarMetadataVersion)" == 1.0 &&
  "$min_compile_sdk" =~ ^[1-9][0-9]*$ ]] && ((min_compile_sdk <= min_sdk)); then
  pass "aar-metadata.properties: format 1.0, minCompileSdk $min_compile_sdk"
else
  fail "aar-metadata.properties is not format 1.0 with a minCompileSdk up to $min_sdk:"$'\n'"$(cat "$metadata" 2>&1)"
fi

# --- classes.jar -------------------------------------------------------------------------
# The android.* members the class may use, with the API level that added
# each (all of them the first).
api_levels=(
  "android/graphics/Bitmap.isRecycled:()Z 1"
  "android/graphics/Bitmap.getConfig:()Landroid/graphics/Bitmap\$Config; 1"
  "android/graphics/Bitmap.isMutable:()Z 1"
  "android/graphics/Bitmap.copy:(Landroid/graphics/Bitmap\$Config;Z)Landroid/graphics/Bitmap; 1"
  "android/graphics/Bitmap\$Config.ARGB_8888:Landroid/graphics/Bitmap\$Config; 1"
)
check_class() {
  local jar=$1 verbose member level known used=0 unknown=0
  verbose=$(javap -v -p -c -cp "$jar" "$package.KestruneActivity" 2>&1) || { fail "javap cannot read the class:"$'\n'"$verbose"; return; }
  if grep -q '^ *major version: 52$' <<<"$verbose"; then
    pass "KestruneActivity: Java 8 class file"
  else
    fail "KestruneActivity is not a Java 8 class file: $(grep 'major version' <<<"$verbose")"
  fi
  for member in "public $package.KestruneActivity();" "public native void effectNative(android.graphics.Bitmap);" \
    "public android.graphics.Bitmap toNegativeGray(android.graphics.Bitmap);"; do
    if grep -qxF -- "  $member" <<<"$verbose"; then
      pass "KestruneActivity: $member"
    else
      fail "KestruneActivity has no '$member':"$'\n'"$(grep -E '^  [a-z].*\);$' <<<"$verbose")"
    fi
  done
  if grep -A1 -F '// String kestrune' <<<"$verbose" | grep -qF 'java/lang/System.loadLibrary:(Ljava/lang/String;)V'; then
    pass "KestruneActivity loads libkestrune"
  else
    fail "KestruneActivity does not call System.loadLibrary(\"kestrune\")"
  fi
  while read -r member; do
    known=
    for level in "${api_levels[@]}"; do
      [[ "${level% *}" == "$member" ]] && known=${level##* }
    done
    used=$((used + 1))
    if [[ -z "$known" ]]; then
      fail "KestruneActivity uses $member, which the table of members at API level $min_sdk does not name"
    elif ((known > min_sdk)); then
      fail "KestruneActivity uses $member, added at API level $known, above $min_sdk"
    else
      continue
    fi
    unknown=$((unknown + 1))
  done < <(sed -n -E 's#^ *\#[0-9]+ = (Methodref|Fieldref) .*// (android/.*)$#\2#p' <<<"$verbose")
  ((unknown > 0)) || pass "KestruneActivity: the $used android.* members it uses are there at API level $min_sdk"
}
check_proguard() {
  local jar=$1 pg=$work/proguard output members
  mkdir -p "$pg/src/android/graphics" "$pg/classes"
  # An app's class that calls it, and a Bitmap to compile that against.
  printf 'package android.graphics;\npublic class Bitmap {}\n' >"$pg/src/android/graphics/Bitmap.java"
  printf 'public final class Caller {\n  public static void main(String[] args) {\n    new %s.KestruneActivity().toNegativeGray(null);\n  }\n}\n' \
    "$package" >"$pg/src/Caller.java"
  if ! output=$(javac --release 8 -nowarn -cp "$jar" -d "$pg/classes" "$pg/src/Caller.java" \
    "$pg/src/android/graphics/Bitmap.java" 2>&1); then
    fail "the ProGuard caller does not compile:"$'\n'"$output"
    return
  fi
  # Shrunk and obfuscated as an app's release build is; no JDK library
  # (this ProGuard cannot read the JDK's class files), so no warnings.
  if ! output=$(proguard -injars "$jar" -injars "$pg/classes(Caller.class)" -outjars "$pg/out.jar" \
    -libraryjars "$pg/classes(android/**)" \
    -include "$work/aar/proguard.txt" -keep 'public final class Caller { public static void main(java.lang.String[]); }' \
    -dontoptimize -dontpreverify -dontwarn -ignorewarnings 2>&1); then
    fail "ProGuard with proguard.txt:"$'\n'"$output"
    return
  fi
  members=$(javap -p -cp "$pg/out.jar" "$package.KestruneActivity" 2>&1) || members=
  if grep -qF "native void effectNative(android.graphics.Bitmap);" <<<"$members"; then
    pass "proguard.txt: ProGuard keeps $package.KestruneActivity and effectNative"
  else
    fail "proguard.txt does not keep the names: ProGuard made $(unzip -Z1 "$pg/out.jar" 2>&1 | grep '\.class$' | tr '\n' ' ')"$'\n'"$members"
  fi
}
jar=$work/aar/classes.jar
if [[ ! -f "$jar" ]]; then
  fail "no classes.jar"
elif ! jar_listing=$(unzip -Z1 "$jar" 2>&1); then
  fail "classes.jar is not a jar: $jar_listing"
elif [[ -z "$with_class" ]]; then
  if grep -q '\.class$' <<<"$jar_listing"; then
    fail "classes.jar holds classes: $(grep '\.class$' <<<"$jar_listing" | tr '\n' ' ')"
  else
    pass "classes.jar: a jar without classes ($(tr '\n' ' ' <<<"$jar_listing"))"
  fi
  if grep -qF "class $package.KestruneActivity {" "$work/aar/proguard.txt" 2>/dev/null; then
    pass "proguard.txt names the app's $package.KestruneActivity"
  else
    fail "proguard.txt does not name $package.KestruneActivity"
  fi
elif classes=$( (grep '\.class$' <<<"$jar_listing" || true) | tr '\n' ' ') && [[ "$classes" != "$class_entry " ]]; then
  fail "classes.jar holds ${classes:-no class}, not $class_entry alone"
else
  pass "classes.jar: $class_entry"
  check_class "$jar"
  check_proguard "$jar"
fi

# --- The manifest, as aapt reads it ------------------------------------------------------
manifest=$work/aar/AndroidManifest.xml
if [[ ! -f "$manifest" ]]; then
  fail "no AndroidManifest.xml"
elif ! output=$(aapt package -f -M "$manifest" -I "$framework_res" -F "$work/manifest.apk" 2>&1); then
  fail "aapt package cannot compile AndroidManifest.xml:"$'\n'"$output"
else
  badging=$(aapt dump badging "$work/manifest.apk" 2>&1) || fail "aapt dump badging:"$'\n'"$badging"
  package=$(sed -n "s/^package: name='\([^']*\)'.*/\1/p" <<<"$badging")
  sdk=$(sed -n "s/^sdkVersion:'\([^']*\)'/\1/p" <<<"$badging")
  if [[ "$package" == "$prefix.android.kestrune" ]]; then
    pass "aapt: package $package"
  else
    fail "aapt: package '$package', expected $prefix.android.kestrune"
  fi
  if [[ "$sdk" == "$min_sdk" ]]; then
    pass "aapt: minSdkVersion $sdk"
  else
    fail "aapt: minSdkVersion '$sdk', expected $min_sdk"
  fi
  tree=$(aapt dump xmltree "$work/manifest.apk" AndroidManifest.xml 2>&1) || fail "aapt dump xmltree:"$'\n'"$tree"
  elements=$(sed -n 's/^ *E: \([^ ]*\).*/\1/p' <<<"$tree" | sort -u | tr '\n' ' ')
  if [[ "$elements" == "manifest uses-sdk " ]]; then
    pass "aapt: elements $elements"
  else
    fail "aapt: the manifest declares more than <manifest> and <uses-sdk>: $elements"$'\n'"$tree"
  fi
fi
# aapt2 is what the Android Gradle plugin links resources with, and it is
# stricter about the package than aapt.
if [[ -f "$manifest" ]]; then
  if output=$(aapt2 link --static-lib -I "$framework_res" --manifest "$manifest" -o "$work/manifest-aapt2.apk" 2>&1); then
    pass "aapt2 links the manifest as a library's"
  else
    fail "aapt2 link refuses AndroidManifest.xml:"$'\n'"$output"
  fi
fi

# --- The libraries -------------------------------------------------------------------------
for library in "$work"/aar/jni/*/libkestrune.so; do
  [[ -f "$library" ]] || continue
  abi=$(basename "$(dirname "$library")")
  kept=$(symbols_unstripped_sections "$library")
  if [[ -n "$kept" ]]; then
    fail "jni/$abi/libkestrune.so is not stripped: $kept"
  else
    pass "jni/$abi/libkestrune.so stripped"
  fi
done
if output=$(python3 "$here/native_entries.py" --archive "$aar" --libs "$libs" --under jni 2>&1); then
  pass "the libraries equal those in $libs"
else
  fail "the libraries differ from those in $libs:"$'\n'"$output"
fi

finish
