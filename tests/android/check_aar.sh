#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks an AAR written by scripts/lib/aar.sh against the libraries it was
# made from:
#   - its entries are exactly AndroidManifest.xml, classes.jar, R.txt and
#     jni/<abi>/libkestrune.so for each ABI of LIBS;
#   - R.txt is empty, classes.jar is a jar that the JDK's jar tool lists,
#     holding no class;
#   - the platform's aapt reads the manifest: compiled with aapt package
#     against the platform's framework-res.apk into a scratch APK (aapt
#     dumps compiled manifests only), aapt dump badging names package
#     PREFIX.android.kestrune and sdkVersion LEVEL, and aapt dump xmltree
#     shows no element but <manifest> and <uses-sdk>: nothing for the
#     manifest merger to add to the app (no permission, no component);
#   - each jni/<abi>/libkestrune.so is stripped (no .symtab, no .debug_*
#     sections) and byte-equal to LIBS/<abi>/libkestrune.so.
#
# Usage: check_aar.sh --aar FILE --libs DIR --prefix PREFIX --min-sdk LEVEL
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
usage() {
  sed -n '/^# Usage:/,/^# Exit/s/^# \{0,1\}//p' "$0" | sed '$d' >&2
  exit 2
}
while [[ $# -gt 0 ]]; do
  case "$1" in
    --aar) aar=${2-} ;;
    --libs) libs=${2-} ;;
    --prefix) prefix=${2-} ;;
    --min-sdk) min_sdk=${2-} ;;
    *) usage ;;
  esac
  shift 2 || usage
done
[[ -n "$aar" && -d "$libs" && -n "$prefix" && "$min_sdk" =~ ^[1-9][0-9]*$ ]] || usage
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
expected=$(
  printf '%s\n' AndroidManifest.xml classes.jar R.txt
  for library in "$libs"/*/libkestrune.so; do
    [[ -f "$library" ]] && echo "jni/$(basename "$(dirname "$library")")/libkestrune.so"
  done
)
if [[ "$(LC_ALL=C sort <<<"$listing")" == "$(LC_ALL=C sort <<<"$expected")" ]]; then
  pass "entries: $(tr '\n' ' ' <<<"$listing")"
else
  fail "entries differ from the expected layout (< found, > expected):"$'\n'"$(diff <(LC_ALL=C sort <<<"$listing") <(LC_ALL=C sort <<<"$expected") | grep '^[<>]')"
fi

# --- R.txt and classes.jar ------------------------------------------------------------
if [[ -f "$work/aar/R.txt" && ! -s "$work/aar/R.txt" ]]; then
  pass "R.txt empty"
else
  fail "R.txt missing or not empty"
fi
if [[ ! -f "$work/aar/classes.jar" ]]; then
  fail "no classes.jar"
elif ! jar_listing=$(jar tf "$work/aar/classes.jar" 2>&1); then
  fail "classes.jar is not a jar: $jar_listing"
elif grep -q '\.class$' <<<"$jar_listing"; then
  fail "classes.jar holds classes: $(grep '\.class$' <<<"$jar_listing" | tr '\n' ' ')"
else
  pass "classes.jar: a jar without classes ($(tr '\n' ' ' <<<"$jar_listing"))"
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
