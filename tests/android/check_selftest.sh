#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Tests kestrune-selftest as a phone runs it, on the files dist.sh ships:
#   1. every file is static (scripts/lib/check_static.sh), and that check
#      names the faults of a dynamically linked program; the VFP-only
#      armeabi-v7a build has no NEON instruction;
#   2. each file under qemu on every CPU its ABI names in
#      android/abis.txt (the VFP-only build on its own CPUs), or natively: exit status 0, every
#      check passed, every kernel the CPU runs checked on all 2^24 colours,
#      every length (among guard words and at inaccessible pages) and the
#      edge colours, the entry point's table of cases (as many as the check
#      core's table has rows), and the kernel the dispatcher takes there;
#   2b. each of some files on a CPU below its ABI's floor (x86_64 on
#      core2duo, x86 on pentium3, riscv64 on qemu's default CPU, which has
#      no V, the NEON armeabi-v7a build on cortex-r5f): exit status 5 and
#      one line naming what the CPU lacks, before any check runs;
#   3. --bench under qemu (arm64-v8a on its oldest CPU) and natively
#      (x86_64), on the first two CPUs this process may use: each CPU
#      pinned in turn, a row per kernel and size;
#   4. a planted fault: the self-test built from a copy of the sources with
#      one line of the NEON kernel changed exits non-zero and names the
#      first wrong colour;
#   5. the bench's own failures, natively (x86_64) under strace making one
#      system call fail: the clock at the start and in mid-bench, every CPU
#      mask refused, pinning, memory; each stops --bench with its message,
#      exit status and last line; CPU masks refused up to 256 bytes (more
#      than 2048 possible CPUs) are retried larger and the bench runs.
#
# Usage: check_selftest.sh --selftests DIR --work DIR
#   --selftests  dist.sh's DIR/selftest (one folder per ABI)
#   --work       a scratch folder for logs, the VFP-only and the planted
#                builds
# Runs in parallel up to KESTRUNE_JOBS at a time.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/android.sh"
selftests=
work=

. "$root/scripts/lib/options.sh"
options_parse --selftests= --work= -- "$@"
[[ -n "$selftests" && -n "$work" ]] || options_refuse "needs --selftests and --work"
jobs=$(build_jobs)
mkdir -p "$work"

. "$root/scripts/lib/checks.sh"

# --- 1. Static files -----------------------------------------------------------
step "kestrune-selftest: the VFP-only armeabi-v7a build"
vfp_selftest=$work/vfp-build/bin/kestrune-selftest
android_selftest_build armeabi-v7a "$work/vfp-build" -DANDROID_ARM_NEON=OFF || fail "building the VFP-only self-test"
neon=$(bash "$root/tests/android/find_neon.sh" "$vfp_selftest" 2>&1 || echo "find_neon.sh failed")
[[ -z "$neon" ]] || fail "NEON instructions in the VFP-only self-test:"$'\n'"$neon"

# file, ABI
files=()
for abi in "${ANDROID_ABIS[@]}"; do files+=("$selftests/$abi/kestrune-selftest|$abi"); done
files+=("$vfp_selftest|armeabi-v7a")
for entry in "${files[@]}"; do
  IFS='|' read -r file abi <<<"$entry"
  step "static, no interpreter, nothing imported: $file"
  bash "$root/scripts/lib/check_static.sh" --file "$file" --target "$abi" || fail "$file is not a static $abi executable"
done
step "check_static.sh names the faults of a dynamically linked program"
if bash "$root/scripts/lib/check_static.sh" --file /bin/true --target x86_64 2>"$work/dynamic.log"; then
  fail "check_static.sh passes /bin/true"
else
  for fault in 'an interpreter (PT_INTERP)' 'a dynamic segment (PT_DYNAMIC)' 'NEEDED libraries: libc.so.6'; do
    grep -qF "$fault" "$work/dynamic.log" || fail "check_static.sh does not name '$fault' in /bin/true"
  done
fi

# --- 2. The checks on each CPU ----------------------------------------------------
# What each emulated CPU runs, as its maker describes it: the kernels that
# run there and the one the dispatcher takes (x86_64 runs natively: its list
# depends on this machine's CPU, so only the baseline is required). A CPU
# is named up to its first comma, without its options.
declare -A expected=(
  [armeabi:arm926]="Scalar Integer|Integer"
  [armeabi-v7a:cortex-a8]="Scalar Integer Neon|Neon"
  [armeabi-v7a-vfp:cortex-r5f]="Scalar Integer|Integer"
  [arm64-v8a:cortex-a53]="Scalar Integer Neon|Neon"
  [arm64-v8a:cortex-a76]="Scalar Integer Neon NeonDot|NeonDot"
  [arm64-v8a:max]="Scalar Integer Neon NeonDot|NeonDot"
  [x86:n270]="Scalar Integer Sse2 Ssse3|Ssse3"
  [x86:max]="Scalar Integer Sse2 Ssse3 Avx2|Avx2"
  [x86:SandyBridge]="Scalar Integer Sse2 Ssse3|Ssse3"
  [x86_64:Nehalem]="Scalar Integer Sse2 Ssse3|Ssse3"
  [x86_64:SandyBridge]="Scalar Integer Sse2 Ssse3|Ssse3"
  [x86_64:native]="Scalar Integer Sse2 Ssse3|"
  [riscv64:rv64]="Scalar Integer|Scalar"
)
# name|file|how to run it|the kernels that run there|the dispatcher's: each
# file on every CPU its ABI names ("native": this machine, without qemu).
runs=()
add_runs() { # KEY FILE QEMU CPU...
  local key=$1 file=$2 qemu=$3 cpu runner
  shift 3
  for cpu in "${@:-native}"; do
    local expectation=${expected[$key:${cpu%%,*}]-}
    [[ -n "$expectation" ]] || { fail "no expectation for $key on ${cpu%%,*}: add it to check_selftest.sh"; continue; }
    runner=
    [[ "$cpu" == native ]] || runner=${qemu:+$qemu -cpu $cpu}
    runs+=("$key-${cpu%%,*}|$file|$runner|$expectation")
  done
}
for abi in "${ANDROID_ABIS[@]}"; do
  # shellcheck disable=SC2046  # the CPUs are words
  add_runs "$abi" "$selftests/$abi/kestrune-selftest" "$(abi_fact "$abi" qemu)" $(abi_fact "$abi" cpus)
done
# shellcheck disable=SC2046
add_runs armeabi-v7a-vfp "$vfp_selftest" "$(abi_fact armeabi-v7a qemu)" $(abi_fact armeabi-v7a vfp_cpus)

# The rows of the check core's table of entry cases, each a line that
# starts with {" between the table's first line and its end.
entry_table=$(awk '/^const EntryCase kEntryCases\[\] = \{/ { on = 1; next } on && /^\};/ { on = 0 }
  on && /^ *\{"/ { rows++ } END { print rows + 0 }' "$root/harness/check_core.cpp")
[[ $entry_table -gt 0 ]] || fail "no entry cases found in harness/check_core.cpp"

# check_run NAME KERNELS DISPATCHED: the log of a passing run. Prints what
# is wrong, nothing when all is right.
check_run() {
  local log=$work/$1.log kernels=$2 dispatched=$3 kernel checks=0
  local runnable
  runnable=$(sed -n 's/^kernels: //p' "$log" | sed 's/ (not on this CPU)/-/g' | tr ' ' '\n' | grep -v -- '-$' | tr '\n' ' ')
  [[ "$(tail -n 1 "$log")" =~ ^kestrune-selftest:\ PASS,\ all\ ([0-9]+)\ checks$ ]] ||
    echo "the last line is not the PASS line"
  local reported=${BASH_REMATCH[1]:-0}
  grep -n 'FAIL' "$log" | sed 's/^/a failure: /'
  for kernel in $kernels; do
    [[ " $runnable" == *" $kernel "* ]] || echo "$kernel does not run on this CPU"
  done
  local reported_dispatch
  reported_dispatch=$(sed -n 's/^dispatcher: //p' "$log")
  [[ -z "$dispatched" || "$reported_dispatch" == "$dispatched" ]] ||
    echo "the dispatcher is reported as '$reported_dispatch', not $dispatched"
  [[ " $runnable" == *" $reported_dispatch "* ]] || echo "the dispatcher's $reported_dispatch does not run here"
  for kernel in $runnable; do
    grep -Eq "^check colours +$kernel +pass  all 16777216 colours$" "$log" || echo "no colour check passed for $kernel"
    checks=$((checks + 1))
  done
  local group
  for kernel in $runnable 'effectPixels \(dispatched\)'; do
    for group in lengths edges bounds; do
      grep -Eq "^check $group +$kernel +pass " "$log" || echo "no $group check passed for $kernel"
      checks=$((checks + 1))
    done
  done
  grep -E '^check bounds .* pass ' "$log" | grep -v '  0\.\.70 words ending at, and starting after, an inaccessible page$' |
    sed 's/^/no inaccessible page: /'
  grep -Eq '^check colours +entry point +pass ' "$log" || echo "the entry point was not checked on every colour"
  local entry_cases
  entry_cases=$(grep -Ec '^check entry +.* pass ' "$log" || true)
  [[ $entry_cases -eq $entry_table ]] || echo "only $entry_cases of the entry point's $entry_table cases passed"
  checks=$((checks + 1 + entry_cases))
  [[ $reported -eq $checks ]] || echo "$reported checks reported, $checks seen"
}

# run_selftest NAME FILE RUNNER [ARGUMENT...]: runs it with its log, exit
# status and seconds taken in the work folder (run_logged), at most $jobs
# at once.
run_selftest() {
  local name=$1 file=$2 runner=$3
  shift 3
  throttle "$jobs"
  # shellcheck disable=SC2086  # the runner is words
  run_logged "$work/$name.log" timeout 900 $runner "$file" "$@" &
}

for run in "${runs[@]}"; do
  IFS='|' read -r name file runner _ _ <<<"$run"
  run_selftest "$name" "$file" "$runner"
done

# --- 2b. Below the floor -----------------------------------------------------------
# ABI|qemu's CPU (empty: its default)|what the file says the CPU lacks. Each
# stops after its second line, so the four cost well under a second.
below_floor=(
  "x86_64|core2duo|sse4.1 sse4.2 popcnt"
  "x86|pentium3|sse2 ssse3"
  "riscv64||v"
  "armeabi-v7a|cortex-r5f|neon"
)
for case in "${below_floor[@]}"; do
  IFS='|' read -r abi cpu _ <<<"$case"
  run_selftest "below-floor-$abi-${cpu:-default}" "$selftests/$abi/kestrune-selftest" \
    "$(abi_fact "$abi" qemu)${cpu:+ -cpu $cpu}"
done

# --- 3. --bench, pinned to each of two CPUs in turn -------------------------------
# The first two CPUs this process may use.
bench_cpus=$(awk '/^Cpus_allowed_list:/ {
    n = split($2, ranges, ",")
    for (r = 1; r <= n && count < 2; ++r) {
      ends = split(ranges[r], range, "-")
      for (c = range[1] + 0; c <= range[ends] + 0 && count < 2; ++c) list = list (count++ ? "," : "") c
    }
    print list
  }' /proc/self/status)
read -r arm64_cpu _ <<<"$(abi_fact arm64-v8a cpus)"
benches=(
  "bench-arm64-v8a-$arm64_cpu|$selftests/arm64-v8a/kestrune-selftest|taskset -c $bench_cpus $(abi_fact arm64-v8a qemu) -cpu $arm64_cpu|bound ${expected[arm64-v8a:$arm64_cpu]%%|*} effectNative"
  "bench-x86_64-native|$selftests/x86_64/kestrune-selftest|taskset -c $bench_cpus|bound ${expected[x86_64:native]%%|*} effectNative"
)
for bench in "${benches[@]}"; do
  IFS='|' read -r name file runner _ <<<"$bench"
  run_selftest "$name" "$file" "$runner" --bench
done

# check_bench NAME KERNELS: every CPU pinned and its table complete.
check_bench() {
  local log=$work/$1.log kernels=$2 cpu side kernel rows count=0
  [[ "$(tail -n 1 "$log")" == "kestrune-selftest: PASS, all "* ]] || echo "the checks did not pass"
  for cpu in ${bench_cpus//,/ }; do
    count=$((count + 1))
    grep -Eq "^cpu $cpu: pinned" "$log" || { echo "cpu $cpu was not pinned"; continue; }
    # The CPU's table: from its heading to the next one.
    rows=$(awk -v cpu="cpu $cpu:" 'index($0, cpu) == 1 { on = 1; next } /^(cpu [0-9]+:|bench:)/ { on = 0 } on' "$log")
    grep -Eq '^  size +kernel +ns/px +cycles/px +x bound +MHz$' <<<"$rows" || echo "cpu $cpu: no table heading"
    for side in 1 16 64 256 1024 4096; do
      for kernel in $kernels; do
        # Below 256 x 256 only the bound and the entry point are timed.
        [[ $side -ge 256 || "$kernel" == bound || "$kernel" == effectNative ]] || continue
        grep -Eq "^  ${side}x$side +$kernel +[0-9]+\.[0-9]{3} +([0-9]+\.[0-9]{2}|-) +[0-9]+\.[0-9]{2} +([0-9]+|-)$" \
          <<<"$rows" || echo "cpu $cpu: no row for $kernel at ${side}x$side"
      done
    done
  done
  grep -qx "bench: $count CPUs timed" "$log" || echo "not 'bench: $count CPUs timed'"
}

# --- 4. A planted fault --------------------------------------------------------
# The NEON kernel's search for the one rounded-down colour looks for the
# colour after it instead: 0xF05CBA then comes out one level too light.
planted_line='return vceqq_u32(rgb, vdupq_n_u32(kRoundedDownColor));'
planted=$work/planted
rm -rf "$planted"
mkdir -p "$planted/src/tools"
cp -r "$root/CMakeLists.txt" "$root/VERSION" "$root/cmake" "$root/android" "$root/jni" "$root/platform" "$root/scripts" \
  "$planted/src/"
cp -r "$root/tools/selftest" "$planted/src/tools/"
cp -r "$root/harness" "$planted/src/"
step "a planted fault: the self-test from a copy of jni/ with one NEON line changed"
if [[ $(grep -cF "$planted_line" "$planted/src/jni/effect_neon.cpp") -ne 1 ]]; then
  fail "jni/effect_neon.cpp has no line '$planted_line' to change"
else
  sed -i "s/vdupq_n_u32(kRoundedDownColor))/vdupq_n_u32(kRoundedDownColor + 1))/" "$planted/src/jni/effect_neon.cpp"
  if ! grep -qF 'vdupq_n_u32(kRoundedDownColor + 1))' "$planted/src/jni/effect_neon.cpp"; then
    fail "the planted fault did not change jni/effect_neon.cpp"
  elif root=$planted/src android_selftest_build arm64-v8a "$planted/build"; then
    run_selftest planted-arm64-v8a "$planted/build/bin/kestrune-selftest" "$(abi_fact arm64-v8a qemu) -cpu $arm64_cpu"
  else
    fail "building the planted self-test"
  fi
fi

# --- 5. The bench's own failures -------------------------------------------------
# The x86_64 file natively on one CPU, under strace, which makes chosen
# system calls fail (through ptrace, not seccomp). A failure stops --bench
# with its message and exit status and a last line that says so; a kernel
# that refuses the 128- and 256-byte CPU masks, as one with more than 2048
# possible CPUs does, is asked with a larger one.
# name|the calls that fail (strace -e inject=)|exit status|lines the log has,
# ;-separated|why the last line says the bench failed (none: PASS). The
# clock's 2100th read comes after the first figure (the bound at 1 x 1),
# which takes at most 1000 runs of two reads each, and long before the last.
injected=(
  "clock-at-start|clock_gettime:error=EINVAL|3|^bench: clock_gettime\\(CLOCK_MONOTONIC\\) failed, error -22: the bench stops here$|the clock failed"
  "clock-mid-bench|clock_gettime:error=EINVAL:when=2100+|3|^  1x1 +bound ;^bench: clock_gettime\\(CLOCK_MONOTONIC\\) failed, error -22: |the clock failed"
  "mask-grows|sched_getaffinity:error=EINVAL:when=1..2|0|^bench: a CPU mask of 512 bytes, for more than 2048 possible CPUs$;^bench: 1 CPUs timed$|"
  "masks-refused|sched_getaffinity:error=EINVAL|4|^bench: sched_getaffinity failed, error -22 \\(CPU masks of 128 to 1024 bytes tried\\)$|no CPU could be pinned"
  "not-pinned|sched_setaffinity:error=EPERM|4|^cpu [0-9]+: could not be pinned \\(error -1\\), skipped$;^bench: 0 CPUs timed$|no CPU could be pinned"
  "no-memory|mmap:error=ENOMEM|4|^bench: no room for 1024 x 1024 pixels either$|no memory for its pixels"
)
# Their logs in a folder of their own, apart from the kernel table's.
mkdir -p "$work/injected"
if ! ensure_packages strace; then
  fail "strace is needed to make the bench's system calls fail"
elif ! strace -qq -o /dev/null true 2>"$work/injected/strace.log"; then
  fail "strace cannot trace a program here (ptrace refused?): $(head -n 1 "$work/injected/strace.log")"
else
  for case in "${injected[@]}"; do
    IFS='|' read -r name injection _ <<<"$case"
    run_selftest "injected/$name" "$selftests/x86_64/kestrune-selftest" \
      "taskset -c ${bench_cpus%%,*} strace -qq -o /dev/null -e inject=$injection" --bench
  done
fi

wait

# --- The results --------------------------------------------------------------------
# report_run NAME RUNNER CHECKER [ARGUMENT...]: the run's exit status, and
# CHECKER's findings on its log when it passed.
report_run() {
  local name=$1 runner=$2 checker=$3 status seconds problems=
  shift 3
  read -r status seconds <"$work/$name.log.status"
  step "$name (${runner:-natively}): exit status $status in $seconds s"
  [[ $status -ne 0 ]] || problems=$("$checker" "$name" "$@") || true
  if [[ $status -ne 0 || -n "$problems" ]]; then
    tail -n 30 "$work/$name.log" >&2
    fail "$name${problems:+:$'\n'$problems}"
  fi
}
for run in "${runs[@]}"; do
  IFS='|' read -r name _ runner kernels dispatched <<<"$run"
  report_run "$name" "$runner" check_run "$kernels" "$dispatched"
done
for bench in "${benches[@]}"; do
  IFS='|' read -r name _ runner kernels <<<"$bench"
  report_run "$name" "$runner" check_bench "$kernels"
done
if [[ -f "$work/planted-arm64-v8a.log.status" ]]; then
  log=$work/planted-arm64-v8a.log
  read -r status seconds <"$work/planted-arm64-v8a.log.status"
  failures_before=${#failures[@]}
  step "planted fault on $arm64_cpu: exit status $status in $seconds s"
  wrong='first wrong colour: input 0x[0-9a-f]{2}f05cba, got 0xff6c6c6c, expected 0xff6b6b6b; 1 of 16777216 colours differ'
  [[ $status -eq 1 ]] || fail "the planted fault: exit status $status, not 1"
  grep -Eq "^check colours +Neon +FAIL  $wrong$" "$log" || fail "the planted fault: no first wrong colour for Neon"
  # The dispatcher runs the NEON kernel there, so the entry point shows it too.
  grep -Eq "^check colours +entry point +FAIL  $wrong$" "$log" || fail "the planted fault: the entry point passed"
  grep -Eq '^check colours +(Scalar|Integer) +pass ' "$log" || fail "the planted fault: the other kernels failed too"
  grep -Eq '^kestrune-selftest: FAIL, [0-9]+ of [0-9]+ checks$' "$log" || fail "the planted fault: no FAIL line"
  # Its FAIL lines, when one of the checks above found them wrong.
  [[ ${#failures[@]} -eq $failures_before ]] || sed -n '/FAIL/p' "$log" >&2
fi

for case in "${below_floor[@]}"; do
  IFS='|' read -r abi cpu lacks <<<"$case"
  log=$work/below-floor-$abi-${cpu:-default}.log
  read -r status seconds <"$log.status"
  step "$abi below its floor (${cpu:-the default CPU of qemu}): exit status $status in $seconds s"
  problems=
  [[ $status -eq 5 ]] || problems+="exit status $status, not 5"$'\n'
  said="kestrune-selftest: this CPU lacks $lacks, which this $abi file is built to need: nothing checked"
  [[ "$(sed -n 2p "$log")" == "$said" ]] || problems+="the second line is not '$said'"$'\n'
  [[ $(wc -l <"$log") -eq 2 ]] || problems+="more than the build's line and that one"$'\n'
  if [[ -n "$problems" ]]; then
    tail -n 12 "$log" >&2
    fail "$abi below its floor:"$'\n'"${problems%$'\n'}"
  fi
done

for case in "${injected[@]}"; do
  IFS='|' read -r name injection expected_status lines reason <<<"$case"
  log=$work/injected/$name.log
  [[ -f "$log.status" ]] || continue
  read -r status seconds <"$log.status"
  step "--bench with $injection: exit status $status in $seconds s"
  problems=
  [[ $status -eq $expected_status ]] || problems+="exit status $status, not $expected_status"$'\n'
  IFS=';' read -r -a patterns <<<"$lines"
  for pattern in "${patterns[@]}"; do
    grep -Eq -- "$pattern" "$log" || problems+="no line '$pattern'"$'\n'
  done
  last=$(tail -n 1 "$log")
  if [[ -z "$reason" ]]; then
    [[ "$last" =~ ^kestrune-selftest:\ PASS,\ all\ [0-9]+\ checks$ ]] || problems+="the last line is not the PASS line"$'\n'
  elif [[ ! "$last" =~ ^kestrune-selftest:\ BENCH\ FAILED\ \((.*)\),\ all\ [0-9]+\ checks\ passed$ ||
    "${BASH_REMATCH[1]}" != "$reason" ]]; then
    problems+="the last line does not say 'BENCH FAILED ($reason)'"$'\n'
  fi
  if [[ -n "$problems" ]]; then
    tail -n 12 "$log" >&2
    fail "--bench with $injection:"$'\n'"${problems%$'\n'}"
  fi
done

checks_done "kestrune-selftest" \
  "static on every ABI, passing on every CPU, the bench pinned, the planted fault found, the bench's failures reported" \
  "($SECONDS s)"
