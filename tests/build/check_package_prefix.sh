#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Both build descriptions on one table of package prefixes: the CMake
# configure step (jni/PackagePrefix.cmake) and ndk-build (jni/Android.mk)
# accept the same prefixes and mangle them alike, and refuse the same ones
# for the same reason; scripts/lib/prefix.sh, with which dist.sh refuses a
# prefix before building, accepts and refuses the same ones (in words of its
# own, naming the character).
#
#   check_package_prefix.sh [--cmake CMAKE] [--make MAKE]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cmake=cmake
make=make
while [ "$#" -gt 0 ]; do
  case "$1" in
    --cmake) cmake=$2; shift 2 ;;
    --make) make=$2; shift 2 ;;
    *) echo "usage: check_package_prefix.sh [--cmake CMAKE] [--make MAKE]" >&2; exit 2 ;;
  esac
done

# prefix|the mangled prefix, or "!" and the reason both must give
cases=(
  'com.example|com_example'
  'com.acme2|com_acme2'
  'com.my_co|com_my_1co'
  'org.a1b2.c_d_e|org_a1b2_c_1d_1e'
  '_internal.x|_1internal_x'
  'com.Int.True|com_Int_True'
  'a|a'
  'javax.acme|javax_acme'
  'javaacme|javaacme'
  '|!it is empty'
  'com.2go|!component '\''2go'\'' starts with a digit'
  '9.lives|!component '\''9'\'' starts with a digit'
  'com.0day|!component '\''0day'\'' starts with a digit'
  'com..acme|!it has an empty component'
  '.com.acme|!it has an empty component'
  'com.acme.|!it has an empty component'
  'com.int|!component '\''int'\'' is a Java keyword or literal'
  'com.true|!component '\''true'\'' is a Java keyword or literal'
  'com.goto|!component '\''goto'\'' is a Java keyword or literal'
  'com.const.strictfp|!component '\''const'\'' is a Java keyword or literal'
  'null.app|!component '\''null'\'' is a Java keyword or literal'
  'com._|!component '\''_'\'' is a Java keyword or literal'
  'com.a$b|!it may contain only ASCII letters, digits, underscores and dots'
  'com.café|!it may contain only ASCII letters, digits, underscores and dots'
  'com.my-co|!it may contain only ASCII letters, digits, underscores and dots'
  'com.my co|!it may contain only ASCII letters, digits, underscores and dots'
  'com;acme|!it may contain only ASCII letters, digits, underscores and dots'
)

failures=0
check() {
  local tool=$1 prefix=$2 expected=$3 status=0 output
  if [ "$tool" = cmake ]; then
    output=$("$cmake" "-DKESTRUNE_PACKAGE_PREFIX=$prefix" -P "$here/print_package_prefix.cmake" 2>&1) || status=$?
  else
    output=$("$make" -s -f "$here/read_android_mk.mk" "KESTRUNE_PACKAGE_PREFIX=$prefix" 2>&1) || status=$?
  fi
  # CMake wraps its messages; compare with the whitespace squeezed.
  output=$(printf '%s' "$output" | tr -s ' \n' '  ')
  local verdict=ok
  if [ "${expected:0:1}" = '!' ]; then
    local reason=${expected:1}
    if [ "$status" -eq 0 ]; then
      verdict="accepted it"
    elif [[ "$output" != *"KESTRUNE_PACKAGE_PREFIX='$prefix' is not a Java package prefix: $reason."* ]]; then
      verdict="refused it without saying '$reason'"
    fi
  elif [ "$status" -ne 0 ]; then
    verdict="refused it"
  elif [[ "$output" != *"KESTRUNE_JNI_PREFIX=$expected "* && "$output" != *"KESTRUNE_JNI_PREFIX=$expected" ]]; then
    verdict="did not mangle it to $expected"
  fi
  if [ "$verdict" = ok ]; then
    echo "PASS $tool: '$prefix'"
  else
    echo "FAIL $tool: '$prefix': $verdict; output: $output"
    failures=$((failures + 1))
  fi
}

. "$here/../../scripts/lib/prefix.sh"
check_dist() {
  local prefix=$1 expected=$2 problem
  problem=$(prefix_problem "$prefix")
  if [ "${expected:0:1}" = '!' ] && [ -z "$problem" ]; then
    echo "FAIL prefix.sh: '$prefix': accepted it"
    failures=$((failures + 1))
  elif [ "${expected:0:1}" != '!' ] && [ -n "$problem" ]; then
    echo "FAIL prefix.sh: '$prefix': refused it: $problem"
    failures=$((failures + 1))
  else
    echo "PASS prefix.sh: '$prefix'"
  fi
}

for entry in "${cases[@]}"; do
  prefix=${entry%%|*}
  expected=${entry#*|}
  check cmake "$prefix" "$expected"
  check make "$prefix" "$expected"
  check_dist "$prefix" "$expected"
done

echo "$((${#cases[@]} * 3 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
