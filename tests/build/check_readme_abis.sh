#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The README's table of prebuilt ABIs says what android/abis.txt says: the
# same ABIs in the same order, each with its oldest API level, clang target
# and LOAD alignment.
#
#   check_readme_abis.sh [README]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readme=${1:-$here/../../README.md}
. "$here/../../scripts/lib/abis.sh"
. "$here/readme_abi_table.sh"

# ABI, API level, target, alignment in KiB.
readme_rows=$(readme_abi_rows "$readme")
table_rows=$(for abi in $(table_fact abis); do
  echo "$abi $(abi_fact "$abi" api) $(abi_fact "$abi" triple)$(abi_fact "$abi" api) $(($(abi_fact "$abi" page_size) / 1024))"
done)
if [ "$readme_rows" != "$table_rows" ]; then
  echo "FAIL: the README's ABI table differs from android/abis.txt (ABI, API level, target, KiB):"
  diff <(echo "$table_rows") <(echo "$readme_rows") | sed -n 's/^< /  abis.txt: /p; s/^> /  README:   /p'
  exit 1
fi
echo "the README's ABI table matches android/abis.txt:"
sed 's/^/  /' <<<"$readme_rows"
