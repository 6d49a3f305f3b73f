#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# What scripts/dist.sh promises about the folder it writes, on a scratch
# folder pre-filled with an older dist:
#   1. the last ABI fails to build: dist.sh fails, and every file in the
#      folder is as it was, byte for byte and the same file (inode), though
#      the ABIs before it had built and passed;
#   2. the last ABI fails the ELF checks (an executable stack): the same;
#      and so does a strip step that makes the last ABI's shipped copy one
#      the ELF checks refuse;
#   3. two runs that pass: each file dist.sh writes is a new file each time
#      (a new inode), and a hard link to the file it replaced still holds
#      the old bytes, so nothing was written into an old file; the files it
#      does not write are as they were but for the older AAR, which it
#      removes, and no temporary file is left.
# The failures come from outside dist.sh: it runs from a scratch copy of the
# tree whose android/abis.txt lists two ABIs (x86_64 and riscv64, the
# table's last, which is enough to see a write between them and keeps the
# runs short) and gives the last one a link flag, or names another strip
# tool (LLVM_STRIP, which scripts/lib/symbols.sh reads).
#
# Usage: dist_failure_test.sh --older DIR --work DIR
#   --older  a folder dist.sh wrote before (the android stage's, with its
#            AAR), copied and aged to be the folder each run writes into
#   --work   a scratch folder for the tree, the folders and the logs
# Exit status 0 when every case passed, 1 when one failed, 2 on bad
# arguments.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/options.sh"
older=
work=
options_parse --older= --work= -- "$@"
[[ -f "$older/SHA256SUMS" && -n "$work" ]] || options_refuse "needs an older dist.sh folder --older and --work"

version=$(tr -d '[:space:]' <"$root/VERSION")
. "$root/scripts/lib/checks.sh"

rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The scratch tree: everything but build folders and the repository.
tree=$work/tree
mkdir -p "$tree"
tar -C "$root" --exclude=./.git --exclude='./build*' --exclude=./dist --exclude=./out -cf - . | tar -C "$tree" -xf -
table=$tree/android/abis.txt
cp "$table" "$work/abis.txt"
last_abi=riscv64
# with_table [LAST_ABI_LDFLAGS [ABIS]]: the scratch table with two ABIs (or
# ABIS), the last one linked with LAST_ABI_LDFLAGS besides its own.
with_table() {
  sed -e 's/^abis = .*/abis = '"${2:-x86_64 $last_abi}"'/' \
    -e "s|^abi\\.$last_abi\\.ldflags =.*|& ${1-}|" "$work/abis.txt" >"$table"
}

# The folder each run writes into: the older dist, every file with a line
# added, so that no new build can give its bytes.
out=$work/dist
cp -R "$older" "$out"
find "$out" -type f -exec sh -c 'for file; do echo "an older dist" >>"$file"; done' sh {} +

# snapshot DIR: "path inode sha256" of every file, sorted.
snapshot() {
  (cd "$1" && find . -type f | LC_ALL=C sort | while read -r file; do
    echo "$file $(stat -c %i "$file") $(sha256sum <"$file" | cut -d' ' -f1)"
  done)
}

# fails_untouched NAME LDFLAGS MESSAGE [STRIP]: dist.sh with the last ABI
# linked with LDFLAGS (or, given STRIP, stripped with it instead of
# llvm-strip: the last ABI alone then, as the stripped copies are made once
# every ABI has built) fails with MESSAGE and leaves the folder as it was.
fails_untouched() {
  local name=$1 ldflags=$2 message=$3 strip=${4-} log=$work/$1.log before environment=()
  step "the last ABI $name: dist.sh fails and writes nothing"
  if [[ -n "$strip" ]]; then
    with_table "$ldflags" "$last_abi"
    environment=(LLVM_STRIP="$strip")
  else
    with_table "$ldflags"
  fi
  before=$(snapshot "$out")
  if env "${environment[@]}" bash "$tree/scripts/dist.sh" --out "$out" >"$log" 2>&1; then
    fail "dist.sh passed although $last_abi $name${ldflags:+ ($ldflags)}"
    return
  fi
  grep -q "dist.sh: $message; nothing written to $out" "$log" ||
    { tail -n 20 "$log" >&2; fail "dist.sh did not say '$message'"; }
  if [[ -z "$strip" ]] && { ! grep -q '^=== x86_64' "$log" || ! grep -q "^=== $last_abi" "$log"; }; then
    fail "$name: dist.sh did not build x86_64 before $last_abi"
  fi
  if [[ "$(snapshot "$out")" != "$before" ]]; then
    diff <(echo "$before") <(snapshot "$out") >&2 || true
    fail "$name: dist.sh changed the folder (path, inode, SHA-256 above)"
  else
    echo "    failed with '$message'; every file the same, byte for byte and inode"
  fi
}

fails_untouched "does not build" "-Wl,--kestrune-no-such-option" "$last_abi did not build"
fails_untouched "fails the ELF checks" "-Wl,-z,execstack" "$last_abi failed the ELF checks"
# A strip step whose copy of the last ABI the ELF checks refuse (its code
# segment's file offset moved, which the build ID and debug information
# checks of symbols.sh do not see): only dist.sh's checks of the stripped
# copies it ships find it.
faulty_strip=$work/faulty-strip
cat >"$faulty_strip" <<EOF
#!/usr/bin/env bash
set -euo pipefail
llvm-strip "\$@"
while [[ \$# -gt 1 && "\$1" != -o ]]; do shift; done
if [[ "\${2-}" == */$last_abi/libkestrune.so ]]; then
  bash "$tree/tests/elf/shift_load_offset.sh" "\$2" "\$2.shifted"
  mv -f "\$2.shifted" "\$2"
fi
EOF
chmod +x "$faulty_strip"
fails_untouched "stripped into a file the ELF checks refuse" "" "the stripped $last_abi library failed the ELF checks" \
  "$faulty_strip"

# --- Two runs that pass: each file replaced whole -----------------------------
with_table
for run in 1 2; do
  step "a run that passes ($run of 2): every file it writes replaced whole"
  before=$(snapshot "$out")
  links=$work/links-$run
  rm -rf "$links"
  # A hard link to every file now in the folder.
  (cd "$out" && find . -type f | while read -r file; do
    mkdir -p "$links/$(dirname "$file")"
    ln "$file" "$links/$file"
  done)
  log=$work/pass-$run.log
  if ! bash "$tree/scripts/dist.sh" --out "$out" >"$log" 2>&1; then
    tail -n 20 "$log" >&2
    fail "dist.sh run $run"
    continue
  fi
  after=$(snapshot "$out")
  written=$( (cd "$out" && sed 's/^[0-9a-f]*  /.\//' SHA256SUMS && echo ./SHA256SUMS) | LC_ALL=C sort)
  # Each line of the snapshots: path inode sha256.
  while read -r file inode sum; do
    old=$(awk -v file="$file" '$1 == file' <<<"$before")
    if grep -qxF "$file" <<<"$written"; then
      [[ -n "$old" ]] || continue
      read -r _ old_inode old_sum <<<"$old"
      [[ "$inode" != "$old_inode" ]] || fail "run $run: $file was written into the old file (the same inode)"
      [[ "$(sha256sum <"$links/$file" | cut -d' ' -f1)" == "$old_sum" ]] ||
        fail "run $run: the old $file changed under its hard link"
    elif [[ "$file $inode $sum" != "$old" ]]; then
      fail "run $run: $file, which dist.sh does not write, changed"
    fi
  done <<<"$after"
  while read -r file; do
    grep -q "^$file " <<<"$after" || fail "run $run: $file listed in SHA256SUMS but not written"
  done <<<"$written"
  # Only an AAR of this version goes: it no longer holds these libraries.
  while read -r file _; do
    [[ "$file" == "./kestrune-$version.aar" ]] || grep -q "^$file " <<<"$after" || fail "run $run removed $file"
  done <<<"$before"
  [[ ! -e "$out/kestrune-$version.aar" ]] || fail "run $run left the AAR of the older dist"
  leftovers=$(cd "$out" && find . -name '*.new')
  [[ -z "$leftovers" ]] || fail "run $run left temporary files: $leftovers"
  echo "    $(grep -c . <<<"$written") files, each a new file; the old ones kept their bytes under their hard links"
done

checks_done "dist failures" "nothing written on a failed build or check; every file replaced whole"
