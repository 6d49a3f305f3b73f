#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Whether a change lost a test: the tests two runs ran, read from their
# output, compared with counts. A run is a log file or a folder of them
# (every *.log under it): the output of scripts/test.sh or of one stage,
# or an android stage's build folder.
#   tools/testruns/compare.sh BEFORE AFTER
# Each test is one line: a CTest test and its result, a GoogleTest case
# that passed or was skipped, a self-test check line (group and name) and
# its result, a fuzz target's run (with its seed count), a step of the
# android stage. Names are kept whole; only build paths are dropped.
# Prints how many of each kind both runs hold, then every line the after
# run holds fewer times than the before run ("lost") or more ("new"); the
# exit status is 1 when a test was lost.
set -euo pipefail

[ "$#" -eq 2 ] || { echo "usage: compare.sh BEFORE AFTER" >&2; exit 2; }

tests_of() {
  if [ -d "$1" ]; then find "$1" -name '*.log' -print0 | sort -z | xargs -0 cat; else cat "$1"; fi |
    sed -E 's#/[^ ]*/(build[^/ ]*)#\1#g' | awk '
    # CTest: "12/96 Test #17: NAME ....   Passed 0.06 sec", "***Skipped", "***Failed"
    match($0, /Test +#[0-9]+: [^ ]+ /) {
      name = substr($0, RSTART, RLENGTH); sub(/Test +#[0-9]+: /, "", name); sub(/ $/, "", name)
      status = $0; sub(/.*\.\.\.\.* *(\*\*\*)?/, "", status); sub(/ .*/, "", status)
      print "ctest " name " " status; next
    }
    /^\[       OK \] / { n = $4; print "gtest " n " ok"; next }
    /^\[  SKIPPED \] [^ ]+\.[^ ]+/ && $4 !~ /^[0-9]+$/ { n = $4; print "gtest " n " skipped"; next }
    # self-test: "check <group> <name> pass  <what>" or "... FAIL  <first failure>"
    /^check / && match($0, / (pass|FAIL)  /) {
      check = substr($0, 7, RSTART - 7); gsub(/ +/, " ", check); sub(/ $/, "", check)
      print "selftest " check " " substr($0, RSTART + 1, 4); next
    }
    # android stage: "--- [34 s] loader test program: host", its time dropped
    /^--- \[[0-9]+ s\] / { step = $0; sub(/^--- \[[0-9]+ s\] /, "", step); sub(/ in [0-9]+ s$/, "", step); print "step " step; next }
    # cross-sanitize: "  fuzz_transform-arm926  26  870  SEED  passed in 5 s" (target-CPU, seeds)
    /^  fuzz_[a-z_]+-[^ ]+ +[0-9]+ / { print "fuzz " $1 " seeds " $2 " " $(NF-3); next }
    # fuzz stage: "--- fuzz_transform: replaying 26 seed inputs", "--- fuzz_transform: fuzzing for 60s"
    /^--- fuzz_[a-z_]+: replaying [0-9]+ seed/ { print "fuzz " $2 " replaying " $4; next }
    /^--- fuzz_[a-z_]+: fuzzing for / { print "fuzz " $2 " fuzzing"; next }
  ' | sort
}

before=$(mktemp) after=$(mktemp)
trap 'rm -f "$before" "$after"' EXIT
tests_of "$1" >"$before"
tests_of "$2" >"$after"

for kind in ctest gtest selftest fuzz step; do
  printf '%-9s before %6d  after %6d\n' "$kind" "$(grep -c "^$kind " "$before" || true)" \
    "$(grep -c "^$kind " "$after" || true)"
done
awk '
  FNR == NR { before[$0]++; next }
  { after[$0]++ }
  END {
    status = 0
    for (t in before) if (after[t] < before[t]) { printf "lost: %s (before %d, after %d)\n", t, before[t], after[t]; status = 1 }
    for (t in after) if (after[t] > before[t]) printf "new: %s (before %d, after %d)\n", t, before[t], after[t]
    exit status
  }' "$before" "$after" | sort
exit "${PIPESTATUS[0]}"
