#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# KESTRUNE_WERROR in jni/Android.mk: off unless asked for (an app's build),
# on for true, and a clear error for a value it does not know.
#
#   check_android_mk_werror.sh [--make MAKE]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
make=make
[ "${1:-}" = --make ] && make=$2

# arguments to make|what LOCAL_CFLAGS must show: -Werror, no-Werror or !error
cases=(
  '|no-Werror'
  'KESTRUNE_WERROR=false|no-Werror'
  'KESTRUNE_WERROR=true|-Werror'
  'KESTRUNE_WERROR=ON|-Werror'
  'KESTRUNE_WERROR=maybe|!KESTRUNE_WERROR='\''maybe'\'' must be true or false'
)
failures=0
for entry in "${cases[@]}"; do
  args=${entry%%|*}
  expected=${entry#*|}
  status=0
  # shellcheck disable=SC2086  # args is empty or one assignment
  output=$("$make" -s -f "$here/read_android_mk.mk" $args 2>&1) || status=$?
  flags=$(grep '^LOCAL_CFLAGS=' <<<"$output" || true)
  case "$expected" in
    '!'*) [ "$status" -ne 0 ] && [[ "$output" == *"${expected:1}"* ]] ;;
    -Werror) [ "$status" -eq 0 ] && [[ " $flags " == *" -Werror "* ]] ;;
    no-Werror) [ "$status" -eq 0 ] && [[ " $flags " != *" -Werror "* ]] ;;
  esac && verdict=PASS || verdict=FAIL
  [ "$verdict" = PASS ] || failures=$((failures + 1))
  echo "$verdict make ${args:-(no KESTRUNE_WERROR)}: expected $expected; got status $status, $flags"
done
echo "$((${#cases[@]} - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
