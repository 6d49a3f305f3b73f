#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Packages the shipped libraries into an APK with the platform's own tools,
# as an app's build stores them, and verifies it:
#   1. aapt package: a minimal AndroidManifest.xml declaring the launcher
#      activity PREFIX.android.kestrune.KestruneActivity (minSdkVersion the
#      lowest API level of the ABIs shipped), linked against the platform's
#      framework-res.apk, with LIBS/<abi>/libkestrune.so as
#      lib/<abi>/libkestrune.so stored uncompressed (-0 so);
#   2. zipalign -f 16384: every stored entry on a 16 KiB boundary (this
#      zipalign's -p aligns libraries to 4 KiB only);
#   3. apksigner sign with a throwaway key made by keytool;
# then checks the signed APK, reporting every failure:
#   - apksigner verify;
#   - zipalign -c 16384;
#   - each lib/<abi>/libkestrune.so entry is stored, its data starts at a
#     multiple of 16384 in the file, and it equals LIBS/<abi>/libkestrune.so;
#     there is no other native library (native_entries.py);
#   - aapt dump badging names every ABI of LIBS under native-code, and the
#     launchable activity.
#
# Usage: check_apk.sh --libs DIR --prefix PREFIX [--work DIR] [--plant FAULT]
#        check_apk.sh --verify APK --libs DIR --prefix PREFIX
#   --libs    folder of <abi>/libkestrune.so (dist.sh's jniLibs)
#   --prefix  the app's package prefix (the APK's package)
#   --work    keep the manifest, key and APKs in DIR (default: a temporary
#             folder, removed)
#   --plant   build the APK with one fault, to show the checks find it:
#             compressed (the libraries deflated), unaligned (no zipalign),
#             tampered (a library byte changed after signing, its CRC
#             fixed up), activity (the launcher activity another class
#             than PREFIX.android.kestrune.KestruneActivity)
#   --verify  only the checks, on an existing APK
# Exit status 0 when the APK was built and every check passed, 1 when a
# step or check failed (the tool's own output on standard error), 2 on bad
# arguments. KESTRUNE_FRAMEWORK_RES names another framework-res.apk.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/scripts/lib/android.sh"
framework_res=${KESTRUNE_FRAMEWORK_RES:-/usr/share/android-framework-res/framework-res.apk}

libs=
prefix=
work=
plant=
verify_only=
. "$root/scripts/lib/options.sh"
options_parse --libs= --prefix= --work= --plant= --verify=verify_only -- "$@"
[[ -d "$libs" && -n "$prefix" ]] || options_refuse "needs the folder --libs and --prefix"
[[ -z "$plant" || "$plant" =~ ^(compressed|unaligned|tampered|activity)$ ]] || options_refuse "--plant is compressed, unaligned, tampered or activity"
[[ -z "$verify_only" || (-z "$plant" && -z "$work") ]] || options_refuse "--verify takes no --plant or --work"
[[ -f "$framework_res" ]] || { echo "FAIL: no $framework_res (Debian's android-framework-res)" >&2; exit 1; }

abis=()
for library in "$libs"/*/libkestrune.so; do
  [[ -f "$library" ]] && abis+=("$(basename "$(dirname "$library")")")
done
[[ ${#abis[@]} -gt 0 ]] || { echo "FAIL: no <abi>/libkestrune.so in $libs" >&2; exit 1; }
activity=$prefix.android.kestrune.KestruneActivity

# run STEP COMMAND...: runs a packaging step, its output shown only when it
# fails, and then stops the script.
run() {
  local step=$1 output
  shift
  if ! output=$("$@" 2>&1); then
    printf 'FAIL: %s: %s\n%s\n' "$step" "$*" "$output" >&2
    exit 1
  fi
}

# --- Building ----------------------------------------------------------------------
build_apk() { # -> $work/signed.apk
  local abi lowest launcher=$activity
  lowest=$(android_lowest_api "${abis[@]}")
  [[ "$plant" == activity ]] && launcher=$prefix.MainActivity
  rm -rf "$work/staging"
  mkdir -p "$work/staging/lib"
  for abi in "${abis[@]}"; do
    mkdir -p "$work/staging/lib/$abi"
    cp "$libs/$abi/libkestrune.so" "$work/staging/lib/$abi/"
  done
  cat >"$work/AndroidManifest.xml" <<EOF
<?xml version="1.0" encoding="utf-8"?>
<manifest xmlns:android="http://schemas.android.com/apk/res/android" package="$prefix">
    <uses-sdk android:minSdkVersion="$lowest" android:targetSdkVersion="35" />
    <application>
        <activity android:name="$launcher">
            <intent-filter>
                <action android:name="android.intent.action.MAIN" />
                <category android:name="android.intent.category.LAUNCHER" />
            </intent-filter>
        </activity>
    </application>
</manifest>
EOF
  local store=(-0 so)
  [[ "$plant" == compressed ]] && store=()
  run "aapt package" aapt package -f "${store[@]}" -M "$work/AndroidManifest.xml" -I "$framework_res" \
    -F "$work/unaligned.apk" "$work/staging"
  if [[ "$plant" == unaligned ]]; then
    cp "$work/unaligned.apk" "$work/aligned.apk"
  else
    run "zipalign" zipalign -f 16384 "$work/unaligned.apk" "$work/aligned.apk"
  fi
  if [[ ! -f "$work/throwaway.p12" ]]; then
    run "keytool" keytool -genkeypair -keystore "$work/throwaway.p12" -storetype PKCS12 -storepass throwaway \
      -keypass throwaway -alias throwaway -keyalg RSA -keysize 2048 -validity 2 -dname CN=throwaway -noprompt
  fi
  run "apksigner sign" apksigner sign --ks "$work/throwaway.p12" --ks-pass pass:throwaway \
    --ks-key-alias throwaway --out "$work/signed.apk" "$work/aligned.apk"
  [[ "$plant" == tampered ]] && run "tampering" python3 - "$work/signed.apk" "lib/${abis[0]}/libkestrune.so" <<'EOF'
# Flips one byte in the middle of a stored entry and fixes up its CRC-32 in
# the local header and the central directory, so that the archive stays a
# valid zip and only the signature and the contents tell.
import struct, sys, zipfile, zlib
path, name = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(path) as zf:
    info = zf.getinfo(name)
    data = bytearray(zf.read(info))
with open(path, "r+b") as f:
    blob = bytearray(f.read())
    header = info.header_offset
    name_length, extra_length = struct.unpack_from("<HH", blob, header + 26)
    start = header + 30 + name_length + extra_length
    data[len(data) // 2] ^= 0xFF
    blob[start:start + len(data)] = data
    crc = struct.pack("<I", zlib.crc32(data))
    blob[header + 14:header + 18] = crc
    directory = struct.unpack_from("<I", blob, blob.rindex(b"PK\x05\x06") + 16)[0]
    while blob[directory:directory + 4] == b"PK\x01\x02":
        n, m, k = struct.unpack_from("<HHH", blob, directory + 28)
        if blob[directory + 46:directory + 46 + n].decode() == name:
            blob[directory + 16:directory + 20] = crc
        directory += 46 + n + m + k
    f.seek(0)
    f.write(blob)
EOF
  return 0
}

# --- Checking ------------------------------------------------------------------------
failures=0
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

verify_apk() {
  local apk=$1 output badging native_code expected abi launchable
  if output=$(apksigner verify --verbose "$apk" 2>&1); then
    pass "apksigner verify: $(grep -E '^Verified using v[0-9] scheme.*: true' <<<"$output" | sed 's/^Verified using //; s/ (.*//' | tr '\n' ' ')"
  else
    fail "apksigner verify --verbose $apk:"$'\n'"$output"
  fi
  if output=$(zipalign -c -v 16384 "$apk" 2>&1); then
    pass "zipalign -c 16384: every stored entry on a 16 KiB boundary"
  else
    fail "zipalign -c -v 16384 $apk:"$'\n'"$(grep -Ev '\((OK|OK - compressed)\)$' <<<"$output")"
  fi
  if output=$(python3 "$here/native_entries.py" --archive "$apk" --libs "$libs" --under lib --stored --align 16384 2>&1); then
    pass "${#abis[@]} libraries stored, 16384-aligned and equal to $libs"
  else
    fail "native libraries in $apk:"$'\n'"$output"
  fi
  if ! badging=$(aapt dump badging "$apk" 2>&1); then
    fail "aapt dump badging $apk:"$'\n'"$badging"
    return
  fi
  native_code=$(sed -n 's/^native-code: //p' <<<"$badging" | tr -d "'")
  expected=$(printf '%s\n' "${abis[@]}" | LC_ALL=C sort | tr '\n' ' ')
  if [[ "$(tr ' ' '\n' <<<"$native_code" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ')" == "$expected" ]]; then
    pass "aapt dump badging: native-code $native_code"
  else
    fail "aapt dump badging: native-code '$native_code', expected $expected"
  fi
  launchable=$(sed -n "s/^launchable-activity: name='\([^']*\)'.*/\1/p" <<<"$badging")
  if [[ "$launchable" == "$activity" ]]; then
    pass "aapt dump badging: launchable activity $launchable"
  else
    fail "aapt dump badging: launchable activity '$launchable', expected $activity"
  fi
}

if [[ -n "$verify_only" ]]; then
  [[ -f "$verify_only" ]] || { echo "FAIL: no such APK: $verify_only" >&2; exit 1; }
  apk=$verify_only
else
  if [[ -z "$work" ]]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
  fi
  mkdir -p "$work"
  build_apk
  apk=$work/signed.apk
  pass "built and signed $apk${plant:+ (planted fault: $plant)}"
fi
verify_apk "$apk"
if [[ "$failures" -gt 0 ]]; then
  echo "check_apk.sh: $apk: $failures check(s) failed" >&2
  exit 1
fi
echo "check_apk.sh: $apk verified"
