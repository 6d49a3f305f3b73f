# SPDX-License-Identifier: Apache-2.0
# Sourced by the scripts that run many checks and report every failure at
# the end rather than stop at the first. `fail` records one; `step` names
# the next group with the seconds so far, for its share of the time;
# `checks_done NAME MESSAGE...` reports and exits 1 on any failure.
failures=()
fail() {
  echo "FAIL: $*" >&2
  failures+=("$1")
}
step() { echo "--- [$SECONDS s] $*"; }
checks_done() {
  local name=$1
  shift
  if [[ ${#failures[@]} -gt 0 ]]; then
    echo "$name: ${#failures[@]} failed:" >&2
    printf '  %s\n' "${failures[@]}" >&2
    exit 1
  fi
  echo "$name: $*"
}
