# shellcheck shell=bash disable=SC2154,SC2034 source-path=SCRIPTDIR  # sourced: reads the caller's root, sets ANDROID_ABIS
# SPDX-License-Identifier: Apache-2.0
# Sourced by dist.sh and the android stage: building libkestrune.so for an
# Android ABI with android/toolchain.cmake or the ndk-build driver, and
# checking the result.
. "$(dirname "${BASH_SOURCE[0]}")/abis.sh"
. "$(dirname "${BASH_SOURCE[0]}")/packages.sh"

read -r -a ANDROID_ABIS <<<"$(table_fact abis)"

# The compiler the Android builds use: clang-N, Debian's clang release N
# with its lld and LLVM tools, all in /usr/lib/llvm-N/bin. KESTRUNE_CLANG
# names it (dist.sh --compiler sets it); android/abis.txt names the
# default.
#   android_use_compiler [clang-N]  checks the name, installs or names the
#                        packages, and puts that folder first on PATH, so
#                        that the toolchain file, the ndk-build driver, the
#                        stub libraries and the strip and ELF tools all take
#                        that release; it sets ANDROID_COMPILER
#   android_compiler_packages clang-N  the Debian packages of that release
#   android_compiler_version  what clang and lld on PATH say they are
android_compiler_packages() { echo "clang-${1#clang-} lld-${1#clang-} llvm-${1#clang-}"; }

android_use_compiler() {
  local name=${1:-${KESTRUNE_CLANG:-$(table_fact clang.default)}}
  if [[ ! "$name" =~ ^clang-[0-9]+$ ]]; then
    echo "the compiler '$name' is not a clang release: name it clang-N (e.g. $(table_fact clang.default))" >&2
    return 2
  fi
  # shellcheck disable=SC2046  # the package names are words
  ensure_packages $(android_compiler_packages "$name") || return 1
  local folder=/usr/lib/llvm-${name#clang-}/bin
  [[ -x "$folder/clang" && -x "$folder/ld.lld" ]] || { echo "no clang and ld.lld in $folder" >&2; return 1; }
  case ":$PATH:" in
    "$folder":*) ;;
    *) PATH=$folder:$PATH ;;
  esac
  export PATH
  ANDROID_COMPILER=$name
  export KESTRUNE_CLANG=$name
}

android_compiler_version() {
  printf '%s; %s\n' "$(clang --version | head -n 1)" "$(ld.lld --version | head -n 1)"
}

# Debug information that names no folder of the machine that built it, so
# that the same tree gives the same bytes wherever it is built (the NDK's
# -g writes the build folder and the sources' absolute paths): the sources
# named relative to the tree, and "." as the folder they were compiled in.
# Both build descriptions get them, through the compiler flags that
# CMake's and ndk-build's callers add (CFLAGS, APP_CFLAGS).
android_path_cflags() {
  local physical
  physical=$(cd "$root" && pwd -P)
  printf '%s ' "-ffile-prefix-map=$root/="
  [[ "$physical" == "$root" ]] || printf '%s ' "-ffile-prefix-map=$physical/="
  printf '%s\n' "-fdebug-compilation-dir=."
}

# android_api_level ABI [LEVEL]: the API level the build targets, the ABI's
# oldest when none or a lower one is asked for.
android_api_level() {
  local oldest
  oldest=$(abi_fact "$1" api)
  if [[ -n "${2-}" && "$2" -gt "$oldest" ]]; then echo "$2"; else echo "$oldest"; fi
}

# android_lowest_api ABI...: the lowest of the ABIs' oldest API levels, the
# minSdkVersion of an app that ships them all.
android_lowest_api() {
  local abi
  for abi in "$@"; do android_api_level "$abi"; done | sort -n | head -n 1
}

# android_cmake_build ABI BUILD_DIR [CMAKE_ARGUMENT...]: configures
# jni/CMakeLists.txt, as an app's Gradle build configures it, and builds the
# library (Release, warnings as errors, the debug information's paths
# relative) into BUILD_DIR/lib/ (Gradle names
# the folder too). On failure prints the build's own messages and returns
# non-zero.
android_cmake_build() {
  android_build_target "$root/jni" kestrune "$1" "$2" -DCMAKE_LIBRARY_OUTPUT_DIRECTORY="$2/lib" "${@:3}"
}

# android_selftest_build ABI BUILD_DIR [CMAKE_ARGUMENT...]: the same for the
# on-device self-test, which this project's own build around the library
# adds: BUILD_DIR/bin/kestrune-selftest.
android_selftest_build() {
  android_build_target "$root" kestrune-selftest "$@"
}

# android_build_target SOURCE TARGET ABI BUILD_DIR [CMAKE_ARGUMENT...]
android_build_target() {
  local source=$1 target=$2 abi=$3 build=$4
  shift 4
  local log="$build.log"
  mkdir -p "$(dirname "$build")"
  local path_cflags
  path_cflags=$(android_path_cflags)
  if ! CFLAGS="$path_cflags" CXXFLAGS="$path_cflags" cmake -S "$source" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/android/toolchain.cmake" -DANDROID_ABI="$abi" -DCMAKE_BUILD_TYPE=Release \
    -DKESTRUNE_WERROR=ON "$@" >"$log" 2>&1; then
    echo "configuring $abi failed:" >&2
    # CMake's own messages, without their call stacks.
    sed -n '/^CMake Error/,/^\(Call Stack\|$\)/p' "$log" | sed '/^CMake Error/d; /^Call Stack/d; /^$/d' >&2
    grep -q '^CMake Error' "$log" || cat "$log" >&2
    return 1
  fi
  if ! cmake --build "$build" --target "$target" -j "$(build_jobs)" >>"$log" 2>&1; then
    echo "building $target for $abi failed:" >&2
    cat "$log" >&2
    return 1
  fi
}

# android_ndk_build OUT_DIR [MAKE_SETTING...]: builds jni/Android.mk with the
# ndk-build driver (warnings as errors, the debug information's paths
# relative) into OUT_DIR/libs/<abi>/, its log in
# OUT_DIR.log. On failure prints the log and returns non-zero.
android_ndk_build() {
  local out=$1
  shift
  mkdir -p "$(dirname "$out")"
  if ! make --no-print-directory -s -C "$root" -f android/ndk-build/build.mk -j "$(build_jobs)" \
    NDK_OUT="$out/obj" NDK_LIBS_OUT="$out/libs" KESTRUNE_WERROR=1 APP_CFLAGS="$(android_path_cflags)" "$@" >"$out.log" 2>&1; then
    cat "$out.log" >&2
    return 1
  fi
}

# android_exported_symbol BUILD_DIR: the JNI name the build gave the method.
android_exported_symbol() {
  sed -n 's/^KESTRUNE_EXPORTED_SYMBOL:INTERNAL=//p' "$1/CMakeCache.txt"
}

# android_check_library LIBRARY SYMBOL ABI LEVEL [OPTION...]: the ELF
# checks, with more of check_library.sh's options (--arm-mode, --debug),
# quiet unless one fails.
android_check_library() {
  local output
  if ! output=$(bash "$root/scripts/lib/check_library.sh" --library "$1" --symbol "$2" --target "$3" --api "$4" "${@:5}" 2>&1); then
    printf '%s\n' "$output" >&2
    return 1
  fi
}
