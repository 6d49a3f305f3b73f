# shellcheck shell=bash
# SPDX-License-Identifier: Apache-2.0
# Sourced by scripts/dist.sh, scripts/lib/aar.sh and scripts/lib/maven.sh:
# why an app's package prefix (or a Maven group) cannot be built for, said
# before anything is built.
#   prefix_problem PREFIX
#       prints why PREFIX.android.kestrune.KestruneActivity cannot be the
#       class the library binds to, or nothing when it can: the rule of
#       cmake/PackagePrefix.cmake and jni/Android.mk (Java identifiers of
#       ASCII letters, digits and underscores, not starting with a digit,
#       no keyword, separated by dots), naming the first character or
#       component that breaks it, and no component 'java' first: the class
#       loader refuses to define an app's class in that package
#       (SecurityException "Prohibited package name"). 'javax' is not
#       reserved that way: libraries define classes there (javax.inject).
#   prefix_manifest_problem PREFIX
#       prints why PREFIX.android.kestrune cannot be the package of an AAR's
#       manifest as aapt2 (the Android Gradle plugin's resource linker)
#       rules it, or nothing: every component starts with an ASCII letter
#       (Java allows an underscore, aapt2 does not), at most 223 characters.

prefix_java_reserved=" abstract assert boolean break byte case catch char class const continue default do double else enum
  extends final finally float for goto if implements import instanceof int interface long native new package private
  protected public return short static strictfp super switch synchronized this throw throws transient try void
  volatile while true false null _ "

# dotted_name_problem NAME CHARACTERS RULE: why NAME, a dotted name of
# CHARACTERS (the dot among them), is not one: empty, the first character
# outside CHARACTERS (with RULE, the rule in words), or an empty component;
# nothing when it is one. CHARACTERS are spelled out rather than given as a
# range, which some locales stretch to other letters.
dotted_name_problem() {
  local name=$1 allowed=$2 head
  if [[ -z "$name" ]]; then
    echo "it is empty"
    return
  fi
  head=${name%%[!"$allowed"]*}
  if [[ "$head" != "$name" ]]; then
    echo "its character '${name:${#head}:1}' (at position $((${#head} + 1))) is not allowed: $3"
  elif [[ "$name" == .* || "$name" == *. || "$name" == *..* ]]; then
    echo "it has an empty component (a dot at an end, or two dots together)"
  fi
}

prefix_problem() {
  local prefix=$1 problem component
  problem=$(dotted_name_problem "$prefix" abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_. \
    "a package prefix holds ASCII letters, digits and underscores, separated by dots")
  if [[ -n "$problem" ]]; then
    echo "$problem"
    return
  fi
  local IFS=.
  for component in $prefix; do
    if [[ "$component" == [0-9]* ]]; then
      echo "component '$component' starts with a digit"
      return
    fi
    if [[ "$prefix_java_reserved" =~ [[:space:]]${component}[[:space:]] ]]; then
      echo "component '$component' is a Java keyword or literal"
      return
    fi
  done
  case "$prefix" in
    java | java.*)
      echo "it starts with 'java', a package of the Java platform: the class loader refuses to define an app's class there (SecurityException \"Prohibited package name\")"
      ;;
  esac
}

prefix_manifest_problem() {
  local package=$1.android.kestrune component
  local IFS=.
  for component in $package; do
    if ! [[ "$component" =~ ^[A-Za-z][A-Za-z0-9_]*$ ]]; then
      echo "its component '$component' does not start with an ASCII letter, which aapt2 requires of the AAR's manifest package $package"
      return
    fi
  done
  ((${#package} <= 223)) || echo "the AAR's manifest package $package is longer than the 223 characters aapt2 allows"
}
