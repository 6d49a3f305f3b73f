# shellcheck shell=bash disable=SC2034  # sourced: sets the package lists
# SPDX-License-Identifier: Apache-2.0
# Sourced by the scripts: ensure_packages NAME... installs the Debian
# packages that are missing when run as root, and otherwise says what to
# install and fails; build_jobs prints the number of parallel jobs;
# throttle and run_logged run checks side by side.
ensure_packages() {
  local missing=()
  local name
  for name in "$@"; do
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "install ok installed" || missing+=("$name")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "Installing ${missing[*]}"
  if [ -z "${KESTRUNE_APT_UPDATED:-}" ]; then
    apt-get -o DPkg::Lock::Timeout=600 update -q >/dev/null || return 1
    export KESTRUNE_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# The Android platform's own headers (android/bitmap.h, android/log.h, jni.h)
# and its real liblog built for Linux, which the JVM side logs through.
PLATFORM_PACKAGES=(android-platform-frameworks-native-headers android-liblog-dev android-libnativehelper-dev
  android-liblog)
# The preview's WebP reader (a Java ImageIO plugin).
PREVIEW_PACKAGES=(libtwelvemonkeys-java)
# The packages a host build and its tests need (clang and lld build the
# Android ELF fixtures, llvm-objdump reads the armeabi objects of the
# no-call checks).
HOST_PACKAGES=(cmake make g++ libgtest-dev googletest openjdk-17-jdk-headless clang lld llvm
  "${PLATFORM_PACKAGES[@]}" "${PREVIEW_PACKAGES[@]}")

# What the Android builds need: clang and lld for Android's targets, make
# for the ndk-build driver, binutils for the ELF checks, the ARMv5TE compiler
# helpers (libgcc.a of the soft-float ARM cross compiler), llvm-strip and
# llvm-readelf for the stripped copies and python3 for the zip archives.
ANDROID_BUILD_PACKAGES=(clang lld cmake make binutils gcc-arm-linux-gnueabi llvm python3 "${PLATFORM_PACKAGES[@]}")
# What the checks of the packaged files need: unzip, the JDK's jar, javap
# and keytool, the platform's own packaging tools and framework resources,
# ProGuard for the AAR's consumer rule and Gradle for the Maven repository.
ANDROID_PACKAGING_PACKAGES=(unzip openjdk-17-jdk-headless aapt zipalign apksigner android-framework-res proguard-cli gradle)

# Parallel jobs for every build and test run: KESTRUNE_JOBS, else every
# core, at most 8, leaving room on a big shared machine.
build_jobs() {
  if [ -n "${KESTRUNE_JOBS:-}" ]; then
    echo "$KESTRUNE_JOBS"
    return
  fi
  local cores
  cores=$(nproc 2>/dev/null || echo 2)
  echo $((cores > 8 ? 8 : cores))
}

# throttle N: waits until fewer than N of this shell's background jobs run.
throttle() {
  while [[ $(jobs -rp | wc -l) -ge $1 ]]; do wait -n || true; done
}

# run_logged LOG COMMAND...: COMMAND's output in LOG, and "STATUS SECONDS"
# in LOG.status, for checks that run in the background and are read once
# all have ended.
run_logged() {
  local log=$1 started=$SECONDS status=0
  shift
  "$@" >"$log" 2>&1 || status=$?
  echo "$status $((SECONDS - started))" >"$log.status"
}
