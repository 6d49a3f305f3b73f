#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Writes the last section of jni/flags.mk: the facts of VERSION and
# android/abis.txt that the library's two build descriptions need, so that
# jni/ builds on its own where an app copies it (its src/main/cpp/, as the
# NDK's samples keep theirs), with nothing of this tree beside it. The
# section is this script's output and nothing else; the host tests run it
# with --check, which fails and names the difference when VERSION or
# android/abis.txt say something else than the section.
#
#   jni_facts.sh          rewrite the section
#   jni_facts.sh --check  compare only: exit status 1 when it differs
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/abis.sh"
flags=$root/jni/flags.mk
marker='# --- Copied from VERSION and android/abis.txt'
check=false
case "${1:-}" in
  --check) check=true ;;
  '') ;;
  *) echo "usage: jni_facts.sh [--check]" >&2; exit 2 ;;
esac

section() {
  local abi page
  echo "$marker ------------------------------"
  cat <<'EOF'
# Written by scripts/lib/jni_facts.sh, never by hand: a host test fails when
# this section differs from what those files say.
EOF
  printf 'kestrune_version := %s\n' "$(tr -d '[:space:]' <"$root/VERSION")"
  echo "# Each ABI's LOAD segment alignment (abi.<abi>.page_size)."
  for abi in $(table_fact abis); do
    page=$(abi_fact "$abi" page_size)
    [[ -n "$page" ]] && printf 'kestrune_page_size.%s := %s\n' "$abi" "$page"
  done
  return 0
}

# flags.mk as it is, and as it must be: everything before the section kept.
current=$(cat "$flags")
kept=$(awk -v marker="$marker" 'index($0, marker) == 1 { exit } { print }' "$flags")
wanted=$(printf '%s\n\n%s' "$kept" "$(section)")

if [[ "$current" == "$wanted" ]]; then
  $check && echo "jni/flags.mk carries what VERSION and android/abis.txt say"
  exit 0
fi
if $check; then
  echo "jni/flags.mk does not carry what VERSION and android/abis.txt say; run bash scripts/lib/jni_facts.sh:" >&2
  diff -u --label jni/flags.mk --label wanted <(printf '%s\n' "$current") <(printf '%s\n' "$wanted") | tail -n +3 >&2
  exit 1
fi
printf '%s\n' "$wanted" >"$flags"
echo "wrote the last section of jni/flags.mk"
