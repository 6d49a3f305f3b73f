#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# check_description_flags.sh sees a flag written in one description only:
# on a scratch copy of jni/ alone (it needs nothing beside it, as in an
# app that copies it) whose Android.mk lost its page-size line (a drift
# that once shipped 4 KiB-aligned riscv64 libraries from ndk-build), it
# must fail and name that flag for every 64-bit ABI.
#
#   planted_flag_drift.sh --work DIR [ARGUMENTS of check_description_flags.sh...]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
[ "${1:-}" = --work ] || { echo "usage: planted_flag_drift.sh --work DIR [CHECK ARGUMENTS...]" >&2; exit 2; }
work=$2
shift 2
rm -rf "$work"
mkdir -p "$work/tree"
cp -R "$root/jni" "$work/tree/"
sed -i '/max-page-size/d' "$work/tree/jni/Android.mk"

status=0
output=$(bash "$here/check_description_flags.sh" --jni "$work/tree/jni" --work "$work/builds" "$@") || status=$?
printf '%s\n' "$output"
. "$root/scripts/lib/abis.sh"
expected=0
for abi in $(table_fact abis); do
  page=$(abi_fact "$abi" page_size)
  [ "$page" -gt 4096 ] || continue
  expected=$((expected + 1))
  grep -A2 "^FAIL $abi release link" <<<"$output" | grep -q "only in jni/CMakeLists.txt: .*-Wl,-z,max-page-size=$page" ||
    { echo "FAIL: the planted drift is not reported for $abi" >&2; exit 1; }
done
[ "$status" -ne 0 ] || { echo "FAIL: the check passed with a planted drift" >&2; exit 1; }
echo "the planted drift is reported for all $expected ABIs with pages above 4 KiB"
