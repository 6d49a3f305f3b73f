#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Proves through a real JVM that a built libkestrune.so carries the symbol
# the JVM looks up for <prefix>.android.kestrune.KestruneActivity: compiles
# the host stand-in of that class (platform/jvm) with the one of
# android.graphics.Bitmap, loads the library by System.loadLibrary and
# converts a small bitmap. Works on any build's output, CMake or ndk-build.
#
#   check_binding.sh --library-dir DIR --prefix PREFIX [--platform-dir DIR]...
#     --library-dir   the folder holding libkestrune.so
#     --prefix        the package prefix the library was built for
#     --platform-dir  a folder with the JVM-backed libjnigraphics.so or
#                     liblog.so, when they are not beside the library (a
#                     CMake host build puts libjnigraphics.so there; liblog
#                     is the platform's, from Debian's android-liblog)
# javac and java come from JAVA_HOME, else from PATH. Exits non-zero, with
# the reason, when the library does not load, the method does not bind,
# a pixel is wrong or the JVM reports a JNI warning.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
usage="usage: check_binding.sh --library-dir DIR --prefix PREFIX [--platform-dir DIR]..."
library_dir=
prefix=
platform_path=
while [ "$#" -gt 0 ]; do
  case "$1" in
    --library-dir) library_dir=$2; shift 2 ;;
    --prefix) prefix=$2; shift 2 ;;
    --platform-dir) platform_path=${platform_path:+$platform_path:}$2; shift 2 ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
[ -n "$library_dir" ] && [ -n "$prefix" ] || { echo "$usage" >&2; exit 2; }
[ -f "$library_dir/libkestrune.so" ] || { echo "no libkestrune.so in $library_dir" >&2; exit 2; }

java_bin=${JAVA_HOME:+$JAVA_HOME/bin/}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

package=$prefix.android.kestrune
source_dir=$work/src/${package//.//}
mkdir -p "$source_dir" "$work/classes"
# The host stand-in of the app's class, in this prefix's package.
sed "s/@KESTRUNE_JAVA_PACKAGE@/$package/" "$root/platform/jvm/java/KestruneActivity.java.in" \
  >"$source_dir/KestruneActivity.java"

"${java_bin}javac" --release 11 -Xlint:all -Werror -d "$work/classes" \
  "$root/platform/jvm/java/android/graphics/Bitmap.java" "$source_dir/KestruneActivity.java" "$here/BindingCheck.java"

status=0
# The library has no RUNPATH: its NEEDED libraries are found on this path.
search_path=$library_dir${platform_path:+:$platform_path}
output=$(LD_LIBRARY_PATH=$search_path${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
  "${java_bin}java" -Xcheck:jni -Djava.library.path="$library_dir" -cp "$work/classes" \
  BindingCheck "$package.KestruneActivity" 2>&1) || status=$?
printf '%s\n' "$output"
if grep -qE 'WARNING in native method|FATAL ERROR in native method' <<<"$output"; then
  echo "FAIL: the JVM reported a JNI problem" >&2
  exit 1
fi
exit "$status"
