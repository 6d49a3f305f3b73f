#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds libkestrune.so as an Android app builds it and tests the very
# files that ship, in build-android/, with every compiler of android/abis.txt:
# the whole chain (1-8, 11) on the files of each tested one (clang.tested),
# the builds and their ELF checks (2-4) with each of the others
# (clang.built), and what does not depend on the compiler (9, 10, 12, 13)
# once, with the default one. KESTRUNE_CLANG=clang-N runs the whole chain
# with that compiler alone.
#   1. scripts/dist.sh: every ABI of android/abis.txt with the CMake
#      toolchain file (armeabi and armeabi-v7a in Thumb state, armeabi-v7a
#      with NEON) and the NDK's default flags, its refusals and their
#      reasons (tests/android/dist_refusal_test.sh: a table of options,
#      prefixes and groups) and a bad compiler, what it writes with its
#      Maven repository (into a module folder with no version yet), and a
#      second run (with --aar, from other build folders) that must give the
#      same bytes, the repository's included;
#   2. the ARM-state builds of armeabi and armeabi-v7a, the VFP-only
#      armeabi-v7a and the debug build of every ABI, with the CMake
#      toolchain file too;
#   3. every one of them again from jni/Android.mk with the ndk-build driver,
#      which must give a byte-identical file; and one driver run with
#      jni/Application.mk as it ships, which must build exactly its ABIs;
#   4. the ELF checks on each file, at the API level the README promises for
#      its ABI, 32-bit ARM code in the instruction set of its build, and the
#      stack protector in every shipped file;
#   5. the VFP-only build: no NEON instruction in it, and the CPU model it
#      runs on traps on NEON;
#   6. bitmap_loader_test, built with Debian's GCC for the Linux target
#      that loads each ABI, loading each file beside the platform doubles on
#      every CPU the ABI names in android/abis.txt (the VFP-only build on
#      its own: a Cortex-R5F, VFPv3-D16 without NEON; the debug builds on
#      the oldest), x86 also natively through the i386 loader, and on x86
#      called with the stack 4 bytes off alignment; and each ABI's library
#      linked without -ljnigraphics refused there on every CPU, as by the
#      ELF checks;
#   7. the JVM tests with the Android x86_64 library in the JVM, and the
#      AAR's own KestruneActivity over it;
#   8. the integer row of the shipped armeabi files (Thumb and ARM builds):
#      ARM code that calls nothing per pixel; the symbols of every ABI
#      (tests/android/check_symbols.sh);
#   9. package prefixes with digits and underscores (com.acme2, com.my_co)
#      built from jni/Android.mk for x86_64 and bound in a JVM;
#  10. the packaging (tests/android/packaging_test.sh): the symbols and
#      their symbolization, the AAR, the Maven repository resolved by
#      Gradle, an APK built, aligned, signed and verified with the
#      platform's tools, and the faults those checks find.
#  11. kestrune-selftest as a phone runs it (tests/android/check_selftest.sh):
#      dist.sh's files and the VFP-only build static, passing on every CPU
#      their ABI names, --bench pinned to each CPU, a planted fault found;
#  12. dist.sh's failures (tests/android/dist_failure_test.sh): nothing
#      written when the last ABI fails to build or fails the ELF checks, and
#      every file replaced whole, the Maven repository's too; paths taken
#      from the caller's folder.
#  13. jni/ alone copied into a scratch app's src/main/cpp, as the README
#      tells an app to vendor it, built there for every ABI with the CMake
#      toolchain file and the ndk-build driver: dist.sh's files, byte for
#      byte (tests/android/vendored_build_test.sh).
# One file is run on no CPU in a way that shows all of it: clang 19 reads
# riscv64's stack canary from bionic's thread slot (-0x18 from tp), which
# glibc under the loader test does not fill. The loader test
# gives that slot a canary of its own, and the ELF checks allow no other
# read of the thread pointer.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/android.sh"
out=$root/build-android
jobs=$(build_jobs)

default_compiler=$(table_fact clang.default)
read -r -a tested_compilers <<<"$(table_fact clang.tested)"
read -r -a built_compilers <<<"$(table_fact clang.built)"
if [[ -n "${KESTRUNE_CLANG:-}" ]]; then
  tested_compilers=("$KESTRUNE_CLANG")
  built_compilers=()
  default_compiler=$KESTRUNE_CLANG
fi
[[ " ${tested_compilers[*]} " == *" $default_compiler "* ]] || tested_compilers+=("$default_compiler")

# The Linux targets whose programs load the files, and their compilers.
loaders=$(for abi in "${ANDROID_ABIS[@]}"; do abi_fact "$abi" loader; echo; done | sort -u)
cross_compilers=()
for target in $loaders; do
  [[ "$target" == host ]] || cross_compilers+=("g++-$(linux_fact "$target" triple)")
done
compiler_packages=()
for compiler in "${tested_compilers[@]}" "${built_compilers[@]}"; do
  # shellcheck disable=SC2207  # the package names are words
  compiler_packages+=($(android_compiler_packages "$compiler"))
done
ensure_packages "${ANDROID_BUILD_PACKAGES[@]}" "${ANDROID_PACKAGING_PACKAGES[@]}" "${HOST_PACKAGES[@]}" qemu-user \
  googletest "${cross_compilers[@]}" "${compiler_packages[@]}"

. "$root/scripts/lib/checks.sh"
. "$root/scripts/lib/kernels.sh"
. "$root/tests/build/readme_abi_table.sh"
section_sizes() { readelf -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] *//p' | awk '{ print $1, $5 }'; }
mkdir -p "$out"
version=$(tr -d '[:space:]' <"$root/VERSION")
lowest_api=$(android_lowest_api "${ANDROID_ABIS[@]}")

# --- 1. dist.sh's refusals ---------------------------------------------------------
step "dist.sh: refuses bad options, prefixes and groups with their reasons (tests/android/dist_refusal_test.sh)"
bash "$root/tests/android/dist_refusal_test.sh" --work "$out/refusals" >"$out/refusals.log" 2>&1 ||
  { cat "$out/refusals.log" >&2; fail "dist.sh's refusals"; }
tail -n 1 "$out/refusals.log" | sed 's/^/    /'
step "dist.sh: refuses a compiler it does not know, leaving the folder alone"
refused=$out/refused
rm -rf "$refused"
if bash "$root/scripts/dist.sh" --compiler gcc --out "$refused" >"$out/refused.log" 2>&1; then
  fail "dist.sh --compiler gcc succeeded"
elif [[ -e "$refused" ]]; then
  fail "dist.sh --compiler gcc left $refused behind"
fi
grep -q "the compiler 'gcc' is not a clang release" "$out/refused.log" ||
  fail "dist.sh does not say why the compiler is refused"

# --- 6. (shared) The loader test programs ---------------------------------------------
# The test program for each Linux target that loads an ABI's files, built
# with Debian's GCC (this machine's own for "host"), once for every compiler.
declare -A loader_of
for target in $loaders; do
  toolchain=()
  [[ "$target" == host ]] ||
    toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/linux-cross.cmake" -DKESTRUNE_LINUX_TARGET="$target")
  step "loader test program: $target"
  build=$out/loader-$target
  targets=(bitmap_loader_test)
  [[ "$target" == host ]] && targets+=(kestrune_java_tests)
  if cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${toolchain[@]}" >"$build.log" 2>&1 &&
    cmake --build "$build" -j "$jobs" --target "${targets[@]}" >>"$build.log" 2>&1; then
    loader_of[$target]=$build/bin/bitmap_loader_test
  else
    cat "$build.log" >&2
    fail "building the loader test for $target"
  fi
done

# The variants: name, ABIs, CMake settings, ndk-build settings. The tested
# compilers build them all; the others all but the ARM state.
variants=(
  "thumb|${ANDROID_ABIS[*]}||"
  "arm|armeabi armeabi-v7a|-DANDROID_ARM_MODE=arm|LOCAL_ARM_MODE=arm"
  "vfp|armeabi-v7a|-DANDROID_ARM_NEON=OFF|LOCAL_ARM_NEON=false"
  "debug|${ANDROID_ABIS[*]}|-DCMAKE_BUILD_TYPE=Debug|APP_OPTIM=debug"
)

# build_variants COMPILER_OUT NAME... (2. and 3.): each variant from both
# build descriptions, byte-identical, into library_of[VARIANT.ABI]; the thumb
# files are dist.sh's own when it has written COMPILER_OUT/dist.
declare -A library_of
build_variants() {
  local cout=$1 variant name abis cmake_setting make_setting ndk abi build cmake_library ndk_library
  shift
  for variant in "${variants[@]}"; do
    IFS='|' read -r name abis cmake_setting make_setting <<<"$variant"
    [[ " $* " == *" $name "* ]] || continue
    step "$ANDROID_COMPILER $name: ndk-build driver ($abis)"
    # Every build from scratch: neither build tracks a changed flag of the
    # toolchain or the driver in a folder it has built before.
    ndk=$cout/ndk-build-$name
    rm -rf "$ndk"
    # At each ABI's oldest API level, as the CMake builds (jni/Application.mk
    # asks for 21).
    # shellcheck disable=SC2086  # settings are words
    android_ndk_build "$ndk" APP_ABI="$abis" APP_PLATFORM="android-$lowest_api" $make_setting ||
      fail "$ANDROID_COMPILER: ndk-build $name"
    for abi in $abis; do
      if [[ "$name" == thumb && -d "$cout/dist" ]]; then
        # The shipped file is the stripped copy of this one.
        cmake_library=$cout/dist/symbols/$abi/libkestrune.so
        library_of[$name.$abi]=$cout/dist/jniLibs/$abi/libkestrune.so
      else
        build=$cout/cmake-$name-$abi
        rm -rf "$build"
        # shellcheck disable=SC2086
        android_cmake_build "$abi" "$build" $cmake_setting >/dev/null ||
          { fail "$ANDROID_COMPILER: CMake $name $abi"; continue; }
        cmake_library=$build/lib/libkestrune.so
        library_of[$name.$abi]=$cmake_library
      fi
      ndk_library=$ndk/libs/$abi/libkestrune.so
      if ! cmp -s "$cmake_library" "$ndk_library"; then
        fail "$ANDROID_COMPILER $name $abi: CMakeLists.txt and jni/Android.mk build different files" \
          "(a flag, source or source order differs): $cmake_library $ndk_library"
        # Which sections differ in size, as a hint.
        diff <(section_sizes "$cmake_library") <(section_sizes "$ndk_library") >&2 || true
      fi
    done
  done
}

# check_variants SYMBOL (4.): the ELF checks of every file built, at the
# level the README promises an app (its ABI table, read apart from the table
# the builds take their levels from), 32-bit ARM code in the instruction
# set of its build (Thumb unless built for ARM state, as the NDK's
# default), the debug builds allowed the memory functions -O0 calls.
check_variants() {
  local symbol=$1 key variant abi machine promised_api check_options
  while read -r key; do
    variant=${key%%.*}
    abi=${key#*.}
    check_options=()
    read -r machine _ < <(abi_elf "$abi")
    if ((machine == 40)); then
      if [[ "$variant" == arm ]]; then check_options+=(--arm-mode arm); else check_options+=(--arm-mode thumb); fi
    fi
    [[ "$variant" == debug ]] && check_options+=(--debug)
    promised_api=$(readme_abi_api "$root/README.md" "$abi")
    step "$ANDROID_COMPILER ELF checks: $key at the README's API ${promised_api:-?}${check_options[*]:+ (${check_options[*]})}"
    if [[ -z "$promised_api" ]]; then
      fail "$abi: no row in the README's ABI table"
      continue
    fi
    android_check_library "${library_of[$key]}" "$symbol" "$abi" "$promised_api" "${check_options[@]}" ||
      fail "$ANDROID_COMPILER: ELF checks of $key at API $promised_api"
  done < <(printf '%s\n' "${!library_of[@]}" | LC_ALL=C sort)
}

# without_jnigraphics COMPILER_OUT SYMBOL (4. and 6.): each ABI's debug
# build linked again by its own link line without -ljnigraphics, undefined
# symbols allowed, as a build that forgets the library links it: the ELF
# checks must name the bitmap calls no NEEDED library provides, and the
# loader runs must find them unresolved (library_of[refused.ABI]).
without_jnigraphics() {
  local cout=$1 symbol=$2 abi build library output
  for abi in "${ANDROID_ABIS[@]}"; do
    step "$ANDROID_COMPILER $abi linked without -ljnigraphics: refused by the ELF checks"
    build=$cout/cmake-debug-$abi
    library=$cout/without-jnigraphics/$abi/libkestrune.so
    mkdir -p "${library%/*}"
    rm -f "$library"
    if ! (cd "$build" && bash -c "$(sed 's/ -ljnigraphics / /; s| -o lib/libkestrune\.so | -o '"$library"' |; s/$/ -Wl,-z,undefs/' \
      CMakeFiles/kestrune.dir/link.txt)") || [[ ! -f "$library" ]]; then
      fail "$ANDROID_COMPILER: linking $abi without -ljnigraphics"
      continue
    fi
    if output=$(bash "$root/scripts/lib/check_library.sh" --library "$library" --symbol "$symbol" --target "$abi" --debug 2>&1); then
      fail "$ANDROID_COMPILER: the ELF checks pass $abi linked without -ljnigraphics"
    elif ! grep -q "^FAIL: imports not from the NEEDED library that provides them: AndroidBitmap_getInfo (libjnigraphics.so, not NEEDED) " <<<"$output"; then
      echo "$output" >&2
      fail "$ANDROID_COMPILER: the ELF checks do not name the bitmap calls of $abi linked without -ljnigraphics"
    fi
    library_of[refused.$abi]=$library
  done
}

# loader_runs COMPILER_OUT (6.): each file on each CPU its ABI names, the
# x86 file natively too, up to $jobs at once, each into its own log, reported
# in order once all have ended; a refused.ABI file must fail to load on
# each, its bitmap calls unresolved.
loader_runs() {
  local cout=$1 runs=() run_logs=() key abi loader cpus qemu flags cpu target runner log library index status seconds
  for key in "${!library_of[@]}"; do
    abi=${key#*.}
    loader=$(abi_fact "$abi" loader)
    cpus=$(abi_fact "$abi" cpus)
    [[ "$key" == vfp.* ]] && cpus=$(abi_fact "$abi" vfp_cpus)
    # A debug build differs in code, not in what it asks of the CPU.
    [[ "$key" == debug.* ]] && cpus=${cpus%% *}
    qemu=$(abi_fact "$abi" qemu)
    # qemu-i386 hangs starting threads in dynamically linked programs.
    flags=
    [[ "$(linux_fact "$loader" static_tests)" == yes ]] && flags='--gtest_filter=-*Threads*'
    for cpu in ${cpus:-native}; do
      if [[ "$cpu" == native || -z "$qemu" ]]; then
        runs+=("$key|$loader||")
      else
        runs+=("$key|$loader|$qemu -cpu $cpu -L /usr/$(linux_fact "$loader" triple)|$flags")
      fi
    done
  done
  # x86 natively too, through the i386 loader, threads and all.
  for key in thumb.x86 refused.x86; do
    runs+=("$key|x86|/usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path $out/loader-x86/platform-doubles:/usr/i686-linux-gnu/lib|")
  done
  mapfile -t runs < <(printf '%s\n' "${runs[@]}" | sort)
  for run in "${runs[@]}"; do
    IFS='|' read -r key target runner flags <<<"$run"
    log=$cout/run-${key}-$(tr -c 'a-zA-Z0-9-' _ <<<"${runner%% -L*}").log
    run_logs+=("$log")
    rm -f "$log" "$log.status"
    library=${library_of[$key]-}
    loader=${loader_of[$target]-}
    [[ -n "$library" && -n "$loader" ]] || continue
    throttle "$jobs"
    # shellcheck disable=SC2086  # runner and flags are words
    run_logged "$log" timeout 900 $runner "$loader" $flags "$library" &
  done
  wait
  for index in "${!runs[@]}"; do
    IFS='|' read -r key target runner flags <<<"${runs[index]}"
    log=${run_logs[index]}
    step "$ANDROID_COMPILER loader test: $key on ${runner:-this machine}"
    if [[ ! -f "$log.status" ]]; then
      fail "$ANDROID_COMPILER loader test: $key on ${runner:-this machine}: not built"
      continue
    fi
    read -r status seconds <"$log.status"
    if [[ "$key" == refused.* ]]; then
      if [[ "$status" -ne 0 ]] && grep -q "^cannot load .*: undefined symbol: AndroidBitmap_" "$log"; then
        echo "    refused: $(grep -o 'undefined symbol: .*' "$log")"
      else
        tail -n 40 "$log" >&2
        fail "$ANDROID_COMPILER loader test: $key on ${runner:-this machine} loaded without libjnigraphics.so (exit status $status)"
      fi
    elif [[ "$status" -eq 0 ]]; then
      echo "    $(grep -E '^\[  PASSED  \]' "$log") in $seconds s"
    else
      tail -n 40 "$log" >&2
      fail "$ANDROID_COMPILER loader test: $key on ${runner:-this machine} (exit status $status)"
    fi
  done
}

# whole_chain COMPILER: 1.-8. and 11. on the files of one compiler, in
# build-android/COMPILER/.
whole_chain() {
  local cout=$out/$1 dist jni_libs symbols expected_files aar file symbol key library maven
  android_use_compiler "$1" || { fail "$1: not installed"; return; }
  mkdir -p "$cout"
  android_compiler_version >"$cout/compiler.txt"
  step "$ANDROID_COMPILER: $(cat "$cout/compiler.txt")"

  # --- 1. dist.sh ---------------------------------------------------------------
  step "$ANDROID_COMPILER dist.sh: every ABI"
  dist=$cout/dist
  jni_libs=$dist/jniLibs
  symbols=$dist/symbols
  maven=$cout/maven
  rm -rf "$dist" "$cout/dist-again" "$maven" "$maven-again"
  # The module's folder there, with no version in it yet.
  mkdir -p "$maven/com/example/kestrune"
  bash "$root/scripts/dist.sh" --out "$dist" --maven "$maven" --compiler "$ANDROID_COMPILER" >"$cout/dist.log" 2>&1 ||
    { cat "$cout/dist.log" >&2; fail "$ANDROID_COMPILER: dist.sh"; return; }
  # What it writes: the libraries, their symbols and zip, the self-tests, the
  # AAR the repository holds, the version, the compiler and the checksums of
  # them all, and nothing else in jniLibs/.
  aar=kestrune-$version.aar
  expected_files=$(
    for abi in "${ANDROID_ABIS[@]}"; do
      printf '%s\n' "jniLibs/$abi/libkestrune.so" "symbols/$abi/libkestrune.so" "selftest/$abi/kestrune-selftest"
    done
    printf '%s\n' native-debug-symbols.zip "$aar" VERSION COMPILER
  )
  listed_files() { (cd "$1" && sed 's/^[0-9a-f]*  //' SHA256SUMS | LC_ALL=C sort); }
  [[ "$(listed_files "$dist")" == "$(LC_ALL=C sort <<<"$expected_files")" ]] ||
    fail "$ANDROID_COMPILER: dist.sh's SHA256SUMS lists"$'\n'"$(listed_files "$dist")"
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "$ANDROID_COMPILER: dist.sh's SHA256SUMS"
  [[ "$(cat "$dist/VERSION")" == "$version" ]] || fail "$ANDROID_COMPILER: dist.sh's VERSION is not $version"
  cmp -s "$dist/COMPILER" "$cout/compiler.txt" ||
    fail "$ANDROID_COMPILER: dist.sh's COMPILER says '$(cat "$dist/COMPILER")', not '$(cat "$cout/compiler.txt")'"
  [[ "$(cd "$dist" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" == \
    "$(LC_ALL=C sort <<<"$expected_files"$'\n'SHA256SUMS)" ]] ||
    fail "$ANDROID_COMPILER: dist.sh wrote other files: $(cd "$dist" && find . -type f)"

  step "$ANDROID_COMPILER dist.sh --aar again, from other build folders: the same bytes, and the AAR"
  bash "$root/scripts/dist.sh" --out "$cout/dist-again" --aar --maven "$maven-again" >"$cout/dist-again.log" 2>&1 ||
    { cat "$cout/dist-again.log" >&2; fail "$ANDROID_COMPILER: dist.sh --aar"; }
  diff -r "$maven" "$maven-again" >&2 || fail "$ANDROID_COMPILER: dist.sh gave another Maven repository the second time"
  while read -r file; do
    cmp "$dist/$file" "$cout/dist-again/$file" || fail "$ANDROID_COMPILER: dist.sh gave other bytes the second time: $file"
  done <<<"$expected_files"
  [[ "$(listed_files "$cout/dist-again")" == "$(LC_ALL=C sort <<<"$expected_files")" ]] ||
    fail "$ANDROID_COMPILER: dist.sh --aar's SHA256SUMS lists"$'\n'"$(listed_files "$cout/dist-again")"
  (cd "$cout/dist-again" && sha256sum --quiet -c SHA256SUMS) || fail "$ANDROID_COMPILER: dist.sh --aar's SHA256SUMS"
  unzip -p "$cout/dist-again/$aar" classes.jar >"$cout/aar-classes.jar" || fail "$ANDROID_COMPILER: no classes.jar in the AAR"

  # --- 2. and 3. The variants, each from both build descriptions ----------------
  library_of=()
  build_variants "$cout" thumb arm vfp debug
  # jni/Application.mk as it ships, with no APP_ABI or APP_PLATFORM given:
  # the ABIs current NDKs build, which an app's ndk-build gets unless
  # Gradle's abiFilters say otherwise.
  local application_abis="armeabi-v7a arm64-v8a x86 x86_64" ndk built
  step "$ANDROID_COMPILER ndk-build driver with jni/Application.mk as it ships: exactly $application_abis"
  ndk=$cout/ndk-build-application
  rm -rf "$ndk"
  if android_ndk_build "$ndk"; then
    built=$(cd "$ndk/libs" && find . -name libkestrune.so | sed 's|^\./||; s|/libkestrune\.so$||' | LC_ALL=C sort | tr '\n' ' ')
    [[ "$built" == "$(tr ' ' '\n' <<<"$application_abis" | LC_ALL=C sort | tr '\n' ' ')" ]] ||
      fail "$ANDROID_COMPILER: jni/Application.mk builds $built, not $application_abis"
  else
    fail "$ANDROID_COMPILER: ndk-build with jni/Application.mk"
  fi

  # --- 4. ELF checks -------------------------------------------------------------
  # dist.sh has checked its own files, stripped and not, at the levels of
  # android/abis.txt before writing them; here again at the README's. An
  # app's build has the NDK's stack protector, and so has every shipped file.
  for abi in "${ANDROID_ABIS[@]}"; do
    llvm-readelf -W --dyn-syms "$jni_libs/$abi/libkestrune.so" | awk '$7 == "UND" && $8 == "__stack_chk_fail" { found = 1 }
      END { exit !found }' || fail "$ANDROID_COMPILER $abi: no stack protector in the shipped file (no __stack_chk_fail import)"
  done
  symbol=$(sed -n 's/^KESTRUNE_EXPORTED_SYMBOL:INTERNAL=//p' "$cout/cmake-arm-armeabi/CMakeCache.txt")
  check_variants "$symbol"
  without_jnigraphics "$cout" "$symbol"

  # --- 5. No NEON in the VFP-only build -------------------------------------------
  local vfp_cpu neon_cpu v7a_loader_root qemu status neon
  vfp_cpu=$(abi_fact armeabi-v7a vfp_cpus)
  neon_cpu=$(abi_fact armeabi-v7a cpus)
  v7a_loader_root=/usr/$(linux_fact "$(abi_fact armeabi-v7a loader)" triple)
  step "$ANDROID_COMPILER vfp: no NEON instruction in armeabi-v7a's VFP-only build, and the emulated $vfp_cpu traps on one"
  neon=$(bash "$root/tests/android/find_neon.sh" "${library_of[vfp.armeabi-v7a]}")
  [[ -z "$neon" ]] || fail "$ANDROID_COMPILER: NEON instructions in the VFP-only build:"$'\n'"$neon"
  # The search itself must see the NEON build's vector code.
  [[ -n "$(bash "$root/tests/android/find_neon.sh" "${library_of[thumb.armeabi-v7a]}")" ]] ||
    fail "$ANDROID_COMPILER: find_neon.sh finds no NEON instruction in the NEON build"
  "${v7a_loader_root##*/}-gcc" -march=armv7-a -mfpu=neon -mfloat-abi=softfp -o "$cout/neon_probe" \
    "$root/tests/android/neon_probe.c"
  qemu=$(abi_fact armeabi-v7a qemu)
  $qemu -cpu "$neon_cpu" -L "$v7a_loader_root" "$cout/neon_probe" || fail "the NEON probe fails on a $neon_cpu"
  status=0
  { $qemu -cpu "$vfp_cpu" -L "$v7a_loader_root" "$cout/neon_probe"; } 2>/dev/null || status=$?
  # 128 + SIGILL
  [[ $status -eq 132 ]] || fail "qemu's $vfp_cpu does not trap on a NEON instruction (exit status $status)"

  # --- 6. The loader test on each file ----------------------------------------------
  loader_runs "$cout"

  # --- 7. The JVM with the Android x86_64 library ------------------------------------
  step "$ANDROID_COMPILER JVM tests with ${library_of[thumb.x86_64]}, and the AAR's KestruneActivity"
  if cmake -S "$root" -B "$out/loader-host" -DKESTRUNE_JAVA_TEST_LIBRARY_DIR="$jni_libs/x86_64" \
    -DKESTRUNE_AAR_CLASSES_JAR="$cout/aar-classes.jar" >"$cout/jvm.log" 2>&1 &&
    ctest --test-dir "$out/loader-host" --output-on-failure \
      -R '^java_(effect_pixels|effect_threads|rejected_bitmaps|aar_class)$' >>"$cout/jvm.log" 2>&1; then
    grep -q "java.library.path=$jni_libs/x86_64" "$out/loader-host/tests/java/CTestTestfile.cmake" ||
      fail "$ANDROID_COMPILER: the JVM tests do not load $jni_libs/x86_64"
    grep -Eq "java_aar_class \.* +Passed" "$cout/jvm.log" ||
      fail "$ANDROID_COMPILER: the AAR's KestruneActivity did not run in the JVM"
  else
    cat "$cout/jvm.log" >&2
    fail "$ANDROID_COMPILER: JVM tests with the Android x86_64 library"
  fi

  # --- 8. No call per pixel in the shipped armeabi integer row; the symbols -----------
  # The check reads the symbol table: the shipped Thumb file's is in its
  # symbols copy.
  for key in thumb.armeabi arm.armeabi; do
    step "$ANDROID_COMPILER no calls in effectRowInteger: $key"
    library=${library_of[$key]}
    [[ "$key" == thumb.* ]] && library=$symbols/armeabi/libkestrune.so
    bash "$root/tests/elf/check_no_calls.sh" --library "$library" --function kestrune::effectRowInteger \
      --objdump llvm-objdump || fail "$ANDROID_COMPILER: calls in the integer row of $key"
  done
  step "$ANDROID_COMPILER symbols: stripped files, their debug information and an address symbolized on every ABI"
  bash "$root/tests/android/check_symbols.sh" --jni-libs "$jni_libs" --symbols "$symbols" \
    --zip "$dist/native-debug-symbols.zip" >"$cout/symbols.log" 2>&1 ||
    { cat "$cout/symbols.log" >&2; fail "$ANDROID_COMPILER: the symbols"; }

  # --- 11. kestrune-selftest --------------------------------------------------------
  step "$ANDROID_COMPILER kestrune-selftest: static files, the emulated CPUs, --bench, a planted fault"
  bash "$root/tests/android/check_selftest.sh" --selftests "$dist/selftest" --work "$cout/selftest" ||
    fail "$ANDROID_COMPILER: kestrune-selftest"
  selftest_kernel_table "android, $ANDROID_COMPILER: kernels, kestrune-selftest" "$cout/selftest"
}

# builds_only COMPILER: 2.-4. for a compiler that is not tested further:
# every ABI and the VFP-only armeabi-v7a, release and debug, from both build
# descriptions, byte-identical, and the ELF checks.
builds_only() {
  local cout=$out/$1 symbol
  android_use_compiler "$1" || { fail "$1: not installed"; return; }
  rm -rf "$cout"
  mkdir -p "$cout"
  step "$ANDROID_COMPILER: $(android_compiler_version)"
  library_of=()
  build_variants "$cout" thumb vfp debug
  symbol=$(sed -n 's/^KESTRUNE_EXPORTED_SYMBOL:INTERNAL=//p' "$cout/cmake-thumb-armeabi/CMakeCache.txt")
  check_variants "$symbol"
}

for compiler in "${tested_compilers[@]}"; do
  # Each compiler in a shell of its own: its tools first on PATH there only.
  (
    whole_chain "$compiler"
    checks_done "android, $compiler" "its whole chain"
  ) || fail "android, $compiler: its whole chain"
done
for compiler in "${built_compilers[@]}"; do
  (
    builds_only "$compiler"
    checks_done "android, $compiler" "every ABI built from both descriptions, release and debug, and ELF-checked"
  ) || fail "android, $compiler: the builds"
done

# --- What does not depend on the compiler: with the default one --------------------
android_use_compiler "$default_compiler"
default_out=$out/$default_compiler

# --- 9. Prefixes with digits and underscores, from jni/Android.mk ------------------
# The host libjnigraphics of the JVM tests' build, the platform's liblog and
# the libc.so double.
for prefix in com.acme2 com.my_co; do
  step "ndk-build driver, KESTRUNE_PACKAGE_PREFIX=$prefix: the method binds in a JVM"
  ndk=$out/ndk-build-prefix-$prefix
  rm -rf "$ndk"
  if android_ndk_build "$ndk" APP_ABI=x86_64 KESTRUNE_PACKAGE_PREFIX="$prefix"; then
    bash "$root/tests/java/binding/check_binding.sh" --library-dir "$ndk/libs/x86_64" --prefix "$prefix" \
      --platform-dir /usr/lib/x86_64-linux-gnu/android --platform-dir "$out/loader-host/lib" \
      --platform-dir "$out/loader-host/platform-libc" >"$ndk.jvm.log" 2>&1 ||
      { cat "$ndk.jvm.log" >&2; fail "$prefix: the ndk-build library does not bind in a JVM"; }
  else
    fail "ndk-build driver with KESTRUNE_PACKAGE_PREFIX=$prefix"
  fi
done

# --- 10. The packaging -------------------------------------------------------------
step "packaging: symbols, AAR, Maven repository, APK and their faults (tests/android/packaging_test.sh)"
bash "$root/tests/android/packaging_test.sh" --dist "$default_out/dist-again" --maven "$default_out/maven-again" \
  --work "$out/packaging" >"$out/packaging.log" 2>&1 || { cat "$out/packaging.log" >&2; fail "packaging"; }
grep -E '^(ok: .*(symbolizes|verified|apksigner|zipalign|Gradle|ProGuard)|packaging:)' "$out/packaging.log" |
  sed 's/^/    /'

# --- 12. dist.sh's failures ------------------------------------------------------------
step "dist.sh: a failed build or ELF check writes nothing, every file replaced whole (tests/android/dist_failure_test.sh)"
bash "$root/tests/android/dist_failure_test.sh" --older "$default_out/dist-again" --older-maven "$default_out/maven-again" \
  --work "$out/dist-failures" ||
  fail "dist.sh's failures"

# --- 13. jni/ vendored into an app ----------------------------------------------------
step "jni/ alone in a scratch app's src/main/cpp: every ABI with CMake and ndk-build, dist.sh's bytes (tests/android/vendored_build_test.sh)"
bash "$root/tests/android/vendored_build_test.sh" --dist "$default_out/dist" --work "$out/vendored" >"$out/vendored.log" 2>&1 ||
  { cat "$out/vendored.log" >&2; fail "jni/ vendored into an app"; }
tail -n 1 "$out/vendored.log" | sed 's/^/    /'

checks_done "android" "tested with ${tested_compilers[*]}${built_compilers[*]:+, built with ${built_compilers[*]}}:" \
  "every build identical from both descriptions, checked and tested where it runs"
