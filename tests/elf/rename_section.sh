#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Writes a stripped copy of an ELF file with one section renamed, as no
# linker names it (a library's own data under the name of the linker's
# padding, say); then runs COMMAND on the copy if one is given. Stripped,
# so that the data's symbols do not show what the section holds.
#
# Usage: rename_section.sh OBJCOPY FROM TO INPUT OUTPUT [-- COMMAND...]
set -euo pipefail

[[ $# -ge 5 ]] || { echo "usage: rename_section.sh OBJCOPY FROM TO INPUT OUTPUT [-- COMMAND...]" >&2; exit 2; }
objcopy=$1 from=$2 to=$3 input=$4 output=$5
shift 5
"$objcopy" --strip-all --rename-section "$from=$to" "$input" "$output"

if [[ $# -gt 0 ]]; then
  [[ "$1" == "--" ]] || { echo "expected -- before the command" >&2; exit 2; }
  shift
  exec "$@"
fi
