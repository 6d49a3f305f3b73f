# shellcheck shell=bash
# SPDX-License-Identifier: Apache-2.0
# Sourced: the stages' tables of which kernels ran on which CPU, so that a
# kernel no CPU of a stage could run is said, not silently left out.
#   kernel_table TITLE [--cpus "CPU..."] LOG...
#       from CTest logs (Testing/Temporary/LastTest.log) or plain program
#       output: the line every kernel test and fuzz_transform run prints,
#       "kernels run on this CPU: ...; skipped: ...; effectPixels runs ...",
#       per CPU (the "-cpu" of the test's qemu command, else this
#       machine), with the GoogleTest cases that passed and were skipped
#       there and the names of the skipped ones; the CPUs of --cpus first,
#       in that order
#   selftest_kernel_table TITLE DIR
#       the same from the logs of kestrune-selftest runs (DIR/<abi>-<cpu>.log)
# Each prints the table and, when some kernel ran on no CPU, a line naming
# it; neither fails.

kernel_table() {
  local title=$1 cpu_order=
  shift
  if [[ "${1-}" == --cpus ]]; then
    cpu_order=$2
    shift 2
  fi
  [[ $# -gt 0 ]] || return 0
  local machine
  machine=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo 2>/dev/null | head -n 1)
  awk -v title="$title" -v machine="this machine${machine:+ ($machine)}" -v cpuOrder="$cpu_order" '
    function cpu_of(line,   c) {
      if (!match(line, /"-cpu" "[^"]*"/)) return machine
      c = substr(line, RSTART + 8, RLENGTH - 9)
      sub(/,.*/, "", c)
      return c
    }
    function rank(cpu) { return cpu in listedCpu ? listedCpu[cpu] : 1000 + appeared[cpu] }
    function note(cpu) { if (!(cpu in seen)) { seen[cpu] = 1; order[++cpus] = cpu; appeared[cpu] = cpus } }
    BEGIN {
      n = split(cpuOrder, names, " ")
      for (i = 1; i <= n; i++) { sub(/,.*/, "", names[i]); listedCpu[names[i]] = i }
    }
    FNR == 1 { cpu = machine }
    /^[0-9]+\/[0-9]+ Test: / { cpu = machine }
    /^[Cc]ommand: / { cpu = cpu_of($0) }
    /^kernels run on this CPU: / {
      note(cpu)
      report = substr($0, 26)
      split(report, parts, /; skipped: |; effectPixels runs /)
      ran[cpu] = parts[1]; skipped[cpu] = parts[2]; chosen[cpu] = parts[3]
      n = split(parts[1], names, " ")
      for (i = 1; i <= n; i++) everRan[names[i]] = 1
      n = split(parts[2], names, " ")
      for (i = 1; i <= n; i++) if (names[i] != "none" && !(names[i] in listed)) listed[names[i]] = ++kinds
    }
    /^\[       OK \] .* \([0-9]+ ms\)$/ { note(cpu); passed[cpu]++ }
    /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
      note(cpu); skips[cpu]++
      name = $0; sub(/^\[  SKIPPED \] /, "", name); sub(/ \([0-9]+ ms\)$/, "", name)
      skippedNames[cpu] = skippedNames[cpu] "\n      skipped: " name
    }
    END {
      if (cpus == 0) { print title ": no kernel report found"; exit }
      # The CPUs in the order given, then the others as they came.
      for (i = 2; i <= cpus; i++) {
        for (j = i; j > 1 && rank(order[j]) < rank(order[j - 1]); j--) { t = order[j]; order[j] = order[j - 1]; order[j - 1] = t }
      }
      # Columns as wide as their longest entry.
      w1 = 3; w2 = 11; w3 = 7; w4 = 12
      for (i = 1; i <= cpus; i++) {
        c = order[i]
        cases += passed[c] + skips[c]
        if (!(c in ran)) { ran[c] = "-"; skipped[c] = "-"; chosen[c] = "-" }
        if (length(c) > w1) w1 = length(c)
        if (length(ran[c]) > w2) w2 = length(ran[c])
        if (length(skipped[c]) > w3) w3 = length(skipped[c])
        if (length(chosen[c]) > w4) w4 = length(chosen[c])
      }
      row = "  %-" w1 "s  %-" w2 "s  %-" w3 "s  %-" w4 "s  %s\n"
      print title ":"
      line = sprintf(row, "cpu", "kernels run", "skipped", "effectPixels", (cases > 0 ? "cases passed, skipped" : ""))
      sub(/ +\n$/, "\n", line)
      printf "%s", line
      for (i = 1; i <= cpus; i++) {
        c = order[i]
        line = sprintf(row, c, ran[c], skipped[c], chosen[c], (cases > 0 ? (passed[c] + 0) ", " (skips[c] + 0) : ""))
        sub(/ +\n$/, "\n", line)
        printf "%s", line
        if (skippedNames[c] != "") print substr(skippedNames[c], 2)
      }
      missing = ""
      for (k in listed) byOrder[listed[k]] = k
      for (i = 1; i <= kinds; i++) if (!(byOrder[i] in everRan)) missing = missing " " byOrder[i]
      if (missing != "") print "  run on no CPU here:" missing
    }' "$@"
}

selftest_kernel_table() {
  local title=$1 dir=$2 logs=()
  local log
  for log in "$dir"/*.log; do
    [[ -e "$log" ]] || continue
    case "$(basename "$log")" in bench-* | planted-*) continue ;; esac
    grep -q '^kernels: ' "$log" && logs+=("$log")
  done
  [[ ${#logs[@]} -gt 0 ]] || { echo "$title: no self-test log found in $dir"; return 0; }
  awk -v title="$title" '
    FNR == 1 { run = FILENAME; sub(/.*\//, "", run); sub(/\.log$/, "", run); order[++runs] = run }
    /^kernels: / {
      line = substr($0, 10); gsub(/ \(not on this CPU\)/, "-", line)
      n = split(line, names, " ")
      for (i = 1; i <= n; i++) {
        if (names[i] ~ /-$/) {
          k = substr(names[i], 1, length(names[i]) - 1)
          skipped[run] = skipped[run] " " k
          if (!(k in listed)) listed[k] = ++kinds
        }
        else { ran[run] = ran[run] " " names[i]; everRan[names[i]] = 1 }
      }
    }
    /^dispatcher: / { chosen[run] = substr($0, 13) }
    END {
      w1 = 3; w2 = 11; w3 = 7
      for (i = 1; i <= runs; i++) {
        r = order[i]
        ran[r] = substr(ran[r], 2)
        none = !(r in skipped)
        skipped[r] = none ? "none" : substr(skipped[r], 2)
        if (length(r) > w1) w1 = length(r)
        if (length(ran[r]) > w2) w2 = length(ran[r])
        if (length(skipped[r]) > w3) w3 = length(skipped[r])
      }
      row = "  %-" w1 "s  %-" w2 "s  %-" w3 "s  %s\n"
      print title ":"
      printf row, "run", "kernels run", "skipped", "effectPixels"
      for (i = 1; i <= runs; i++) printf row, order[i], ran[order[i]], skipped[order[i]], (order[i] in chosen ? chosen[order[i]] : "-")
      missing = ""
      for (k in listed) byOrder[listed[k]] = k
      for (i = 1; i <= kinds; i++) if (!(byOrder[i] in everRan)) missing = missing " " byOrder[i]
      if (missing != "") print "  run on no CPU here:" missing
    }' "${logs[@]}"
}
