# shellcheck shell=bash
# SPDX-License-Identifier: Apache-2.0
# Sourced: the README's table of prebuilt ABIs, what the README promises an
# app developer, read apart from android/abis.txt so that it can be held
# against what the builds do.
#   readme_abi_rows README       one line per row: ABI, oldest API level,
#                                clang target, LOAD alignment in KiB
#   readme_abi_api README ABI    the oldest API level the README gives ABI
# The table is the one whose header starts "| ABI | oldest API level |".
readme_abi_rows() {
  awk -F'|' '
    /^\| ABI \| oldest API level \|/ { in_table = 1; next }
    in_table && /^\|---/ { next }
    in_table && /^\|/ {
      for (i = 2; i < NF; i++) { gsub(/^[ `]+|[ `]+$/, "", $i) }
      sub(/ KiB$/, "", $6)
      print $2, $3, $4, $6
      next
    }
    in_table { exit }' "$1"
}

readme_abi_api() {
  readme_abi_rows "$1" | awk -v abi="$2" '$1 == abi { print $2 }'
}
