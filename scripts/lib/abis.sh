# shellcheck shell=bash
# SPDX-License-Identifier: Apache-2.0
# Sourced: reads android/abis.txt, the table of Android ABI facts, into the
# associative array ABI_TABLE (key -> value) once, and gives
#   abi_fact ABI FIELD       e.g. abi_fact arm64-v8a api      -> 21
#   linux_fact TARGET FIELD  e.g. linux_fact armel triple     -> arm-linux-gnueabi
#   table_fact KEY           e.g. table_fact abis
# Each prints the value ("" when the table has none); and
#   modelled_compilers       the clang releases the kernel models compile
#                            with: KESTRUNE_CLANG, else clang.tested; exits
#                            2 naming one that is not clang-N
if [[ -z "${ABI_TABLE_FILE:-}" ]]; then
  ABI_TABLE_FILE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../android" && pwd)/abis.txt
  declare -gA ABI_TABLE=()
  while IFS= read -r abi_table_line; do
    [[ "$abi_table_line" =~ ^([A-Za-z0-9_.-]+)[[:space:]]*:?=[[:space:]]*(.*)$ ]] || continue
    abi_table_value=${BASH_REMATCH[2]}
    ABI_TABLE[${BASH_REMATCH[1]}]=${abi_table_value%"${abi_table_value##*[![:space:]]}"}
  done <"$ABI_TABLE_FILE"
  unset abi_table_line abi_table_value
fi

table_fact() { printf '%s' "${ABI_TABLE[$1]-}"; }
abi_fact() { table_fact "abi.$1.$2"; }
linux_fact() { table_fact "linux.$1.$2"; }

# abi_elf ABI: "MACHINE BITS" of the ABI's ELF files (e_machine and class).
abi_elf() {
  local machine bits
  machine=$(abi_fact "$1" elf_machine) bits=$(abi_fact "$1" elf_class)
  [[ -n "$machine" && -n "$bits" ]] || return 1
  echo "$machine $bits"
}

modelled_compilers() {
  local compiler
  for compiler in ${KESTRUNE_CLANG:-$(table_fact clang.tested)}; do
    [[ "$compiler" =~ ^clang-[0-9]+$ ]] || { echo "the compiler '$compiler' is not a clang release (clang-N)" >&2; exit 2; }
    echo "$compiler"
  done
}
