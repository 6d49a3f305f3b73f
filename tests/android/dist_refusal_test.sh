#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# What scripts/dist.sh refuses before it builds anything, and what it says:
# a table of arguments and the message each must print. Each run must fail,
# name the cause, and leave no output folder or repository behind. The
# prefix rule is that of cmake/PackagePrefix.cmake (checked on its own by
# tests/build/check_package_prefix.sh), said by scripts/lib/prefix.sh with
# the character or component that breaks it; with --aar or --maven a prefix
# must also name an AAR's manifest.
#
# Usage: dist_refusal_test.sh --work DIR
#   --work  a scratch folder: the runs' would-be output and their logs
# Exit status 0 when every case passed, 1 when one failed, 2 on bad
# arguments.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/options.sh"
work=
options_parse --work= -- "$@"
[[ -n "$work" ]] || options_refuse "needs --work"
. "$root/scripts/lib/checks.sh"

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
out=$work/dist
repo=$work/maven
: >"$work/a-file"

# arguments (as the shell reads them, quotes and all) | the message, an extended regular
# expression matched against standard error with its lines joined
cases=(
  "--no-such-option|dist.sh: unknown option '--no-such-option'"
  "--prefix|dist.sh: --prefix needs a value"
  "--prefix ''|dist.sh: --prefix '' is empty: it needs a value"
  "--maven ''|dist.sh: --maven '' is empty: it needs a value"
  "--out ''|dist.sh: --out '' is empty: it needs a value"
  "--prefix com..acme|--prefix 'com..acme' is not a package prefix: it has an empty component"
  "--prefix .acme --aar|--prefix '.acme' is not a package prefix: it has an empty component"
  "--prefix com-acme --aar|--prefix 'com-acme' is not a package prefix: its character '-' \\(at position 4\\) is not allowed"
  "--prefix 'acme\$' --aar|--prefix 'acme\\$' is not a package prefix: its character '\\$' \\(at position 5\\) is not allowed"
  "--prefix 'acme;rm' --aar|--prefix 'acme;rm' is not a package prefix: its character ';' \\(at position 5\\) is not allowed"
  "--prefix 'com.my co'|--prefix 'com.my co' is not a package prefix: its character ' ' \\(at position 7\\) is not allowed"
  "--prefix com.café|--prefix 'com.café' is not a package prefix: its character 'é' \\(at position 8\\) is not allowed"
  "--prefix com.2go|--prefix 'com.2go' is not a package prefix: component '2go' starts with a digit"
  "--prefix com.int --maven $repo|--prefix 'com.int' is not a package prefix: component 'int' is a Java keyword or literal"
  "--prefix java.acme|--prefix 'java.acme' is not a package prefix: it starts with 'java', a package of the Java platform: .*SecurityException \"Prohibited package name\""
  "--prefix java --aar|--prefix 'java' is not a package prefix: it starts with 'java', a package of the Java platform"
  "--prefix com._x1 --aar|--prefix 'com._x1' cannot make an AAR: its component '_x1' does not start with an ASCII letter, which aapt2 requires"
  "--prefix com._x1 --maven $repo|--prefix 'com._x1' cannot make an AAR: its component '_x1'"
  "--maven $repo --group com/acme|--group 'com/acme': 'com/acme' is not a Maven group: its character '/' \\(at position 4\\) is not allowed"
  "--maven $repo --group com.|--group 'com.': 'com.' is not a Maven group: it has an empty component"
  "--out $work/a-file|$work/a-file exists and is not a folder; nothing written to $work/a-file"
  "--maven $work/a-file|$work/a-file exists and is not a folder"
)
for case in "${cases[@]}"; do
  IFS='|' read -r arguments expected <<<"$case"
  step "dist.sh $arguments: refused"
  eval "words=($arguments)"
  log=$work/refused.log
  # shellcheck disable=SC2154  # words is set by eval
  if bash "$root/scripts/dist.sh" --out "$out" "${words[@]}" >"$log" 2>&1 </dev/null; then
    fail "dist.sh $arguments succeeded"
  elif ! grep -Eq -- "$expected" <<<"$(tr '\n' ' ' <"$log")"; then
    cat "$log" >&2
    fail "dist.sh $arguments: no '$expected' in what it said (above)"
  elif [[ -e "$out" || -e "$repo" ]]; then
    fail "dist.sh $arguments left $out or $repo behind"
  else
    echo "    $(grep -m 1 '^dist.sh: ' "$log")"
  fi
  rm -rf "$out" "$repo"
done

checks_done "dist refusals" "${#cases[@]} refusals, each with its reason, nothing written"
