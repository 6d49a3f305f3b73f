#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# jni_facts.sh --check sees every way the copied section of jni/flags.mk
# can drift from VERSION and android/abis.txt: on a scratch copy of those
# files, each change below must fail the check with the line it wants, and
# after jni_facts.sh rewrites the section the check passes with that line
# in jni/flags.mk.
#
#   jni_facts_drift.sh --work DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ "${1:-}" != --work ] || [ -z "${2:-}" ]; then
  echo "usage: jni_facts_drift.sh --work DIR" >&2
  exit 2
fi
work=$2

# file|sed program planted in it|the line the check must want
# shellcheck disable=SC2016  # "$" is sed's last line
cases=(
  'VERSION|s/.*/1.0.1/|kestrune_version := 1.0.1'
  'android/abis.txt|s/^abi\.riscv64\.page_size = .*/abi.riscv64.page_size = 65536/|kestrune_page_size.riscv64 := 65536'
  'android/abis.txt|s/^abis = .*/& mips/; $a abi.mips.page_size = 4096|kestrune_page_size.mips := 4096'
  'jni/flags.mk|s/^kestrune_page_size\.x86 := .*/kestrune_page_size.x86 := 16384/|kestrune_page_size.x86 := 4096'
  'jni/flags.mk|/^# --- Copied from VERSION/,$d|kestrune_version := 1.0.0'
)

failures=0
for case in "${cases[@]}"; do
  IFS='|' read -r file program wanted <<<"$case"
  tree=$work/tree
  rm -rf "$tree"
  mkdir -p "$tree/android" "$tree/jni" "$tree/scripts/lib"
  cp "$root/VERSION" "$tree/"
  cp "$root/android/abis.txt" "$tree/android/"
  cp "$root/jni/flags.mk" "$tree/jni/"
  cp "$root/scripts/lib/jni_facts.sh" "$root/scripts/lib/abis.sh" "$tree/scripts/lib/"
  sed -i "$program" "$tree/$file"
  status=0
  output=$(bash "$tree/scripts/lib/jni_facts.sh" --check 2>&1) || status=$?
  if [ "$status" -ne 1 ] || ! grep -qxF "+$wanted" <<<"$output"; then
    echo "FAIL: $file planted with '$program': --check exit status $status, without '+$wanted':" >&2
    printf '%s\n' "$output" >&2
    failures=$((failures + 1))
    continue
  fi
  if ! bash "$tree/scripts/lib/jni_facts.sh" >/dev/null || ! bash "$tree/scripts/lib/jni_facts.sh" --check >/dev/null ||
    ! grep -qxF "$wanted" "$tree/jni/flags.mk"; then
    echo "FAIL: $file planted with '$program': rewriting the section did not give '$wanted'" >&2
    failures=$((failures + 1))
    continue
  fi
  echo "ok: $file planted with '$program' is seen, and rewritten to '$wanted'"
done
[ "$failures" -eq 0 ]
