#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# What scripts/dist.sh promises about the folder and the Maven repository
# it writes, on a scratch folder pre-filled with an older dist and a
# repository pre-filled with an older one (and an older version besides):
#   1. the last ABI fails to build: dist.sh fails, and every file in the
#      folder and the repository is as it was, byte for byte and the same
#      file (inode), though the ABIs before it had built and passed;
#   2. the last ABI fails the ELF checks (an executable stack): the same;
#      and so does a strip step that makes the last ABI's shipped copy one
#      the ELF checks refuse, and a repository whose group folder is a file
#      (named in the message);
#   3. two runs that pass, the first with the folder given in full and no
#      repository, the second from the folder above with no --out (dist
#      there) and --maven as a relative path: each file dist.sh writes, in
#      the folder and in the repository, is a new file each time (a new
#      inode), and a hard link to the file it replaced still holds the old
#      bytes, so nothing was written into an old file; the files it does
#      not write are as they were but for the older AAR, which the first
#      run removes and says so on its last line; the second writes the AAR
#      again; its messages name the folder and the repository in full; no
#      temporary file is left.
# The failures come from outside dist.sh: it runs from a scratch copy of the
# tree whose android/abis.txt lists two ABIs (x86_64 and riscv64, the
# table's last, which is enough to see a write between them and keeps the
# runs short) and gives the last one a link flag, or names another strip
# tool (LLVM_STRIP, which scripts/lib/symbols.sh reads).
#
# Usage: dist_failure_test.sh --older DIR --older-maven REPO --work DIR
#   --older  a folder dist.sh wrote before (the android stage's, with its
#            AAR), copied and aged to be the folder each run writes into
#   --older-maven
#            the Maven repository dist.sh wrote with it (group com.example),
#            copied and aged the same way
#   --work   a scratch folder for the tree, the folders and the logs
# Exit status 0 when every case passed, 1 when one failed, 2 on bad
# arguments.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/lib/options.sh"
older=
older_maven=
work=
options_parse --older= --older-maven= --work= -- "$@"
[[ -f "$older/SHA256SUMS" && -d "$older_maven/com/example/kestrune" && -n "$work" ]] ||
  options_refuse "needs an older dist.sh folder --older, its repository --older-maven and --work"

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
# The repository: the older one aged, and an older version beside it,
# which no run may touch.
repo=$work/maven
module=$repo/com/example/kestrune
cp -R "$older_maven" "$repo"
mkdir -p "$module/0.9.0"
for file in "$module/$version"/*; do
  cp "$file" "$module/0.9.0/kestrune-0.9.0${file##*/kestrune-"$version"}"
done
find "$repo" -type f -exec sh -c 'for file; do echo "an older repository" >>"$file"; done' sh {} +
# What dist.sh writes into the repository.
repo_written=$(for file in "$version/kestrune-$version.aar" "$version/kestrune-$version.pom" maven-metadata.xml; do
  printf './com/example/kestrune/%s\n' "$file" "$file".{md5,sha1,sha256,sha512}
done | LC_ALL=C sort)

# snapshot DIR: "path inode sha256" of every file, sorted.
snapshot() {
  (cd "$1" && find . -type f | LC_ALL=C sort | while read -r file; do
    echo "$file $(stat -c %i "$file") $(sha256sum <"$file" | cut -d' ' -f1)"
  done)
}
# both: the snapshots of the folder and the repository.
both() { echo "dist:" && snapshot "$out" && echo "maven:" && snapshot "$repo"; }

# fails_untouched NAME LDFLAGS MESSAGE [STRIP]: dist.sh --maven with the
# last ABI linked with LDFLAGS (or, given STRIP, stripped with it instead
# of llvm-strip: the last ABI alone then, as the stripped copies are made
# once every ABI has built) fails with MESSAGE and leaves the folder and the
# repository as they were.
fails_untouched() {
  local name=$1 ldflags=$2 message=$3 strip=${4-} log=$work/$1.log before environment=()
  step "the last ABI $name: dist.sh fails and writes nothing"
  if [[ -n "$strip" ]]; then
    with_table "$ldflags" "$last_abi"
    environment=(LLVM_STRIP="$strip")
  else
    with_table "$ldflags"
  fi
  before=$(both)
  if env "${environment[@]}" bash "$tree/scripts/dist.sh" --out "$out" --maven "$repo" >"$log" 2>&1; then
    fail "dist.sh passed although $last_abi $name${ldflags:+ ($ldflags)}"
    return
  fi
  grep -q "dist.sh: $message; nothing written to $out or $repo" "$log" ||
    { tail -n 20 "$log" >&2; fail "dist.sh did not say '$message'"; }
  if [[ -z "$strip" ]] && { ! grep -q '^=== x86_64' "$log" || ! grep -q "^=== $last_abi" "$log"; }; then
    fail "$name: dist.sh did not build x86_64 before $last_abi"
  fi
  if [[ "$(both)" != "$before" ]]; then
    diff <(echo "$before") <(both) >&2 || true
    fail "$name: dist.sh changed the folder or the repository (path, inode, SHA-256 above)"
  else
    echo "    failed with '$message'; every file the same, byte for byte and inode, in the folder and the repository"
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

# A repository that cannot take the files: the group's folder is a file.
with_table
step "a repository whose group folder is a file: dist.sh names it and writes nothing"
blocked=$work/maven-blocked
mkdir -p "$blocked/com"
echo "not a folder" >"$blocked/com/example"
before=$(snapshot "$out")
log=$work/blocked.log
if bash "$tree/scripts/dist.sh" --out "$out" --maven "$blocked" >"$log" 2>&1; then
  fail "dist.sh wrote into $blocked, whose com/example is a file"
elif ! grep -q "dist.sh: the Maven repository cannot take its files: $blocked/com/example exists and is not a folder; nothing written to $out or $blocked" "$log"; then
  tail -n 20 "$log" >&2
  fail "dist.sh did not say that $blocked/com/example is not a folder"
elif [[ "$(snapshot "$out")" != "$before" || "$(cd "$blocked" && find . | LC_ALL=C sort | tr '\n' ' ')" != ". ./com ./com/example " ]]; then
  fail "dist.sh changed $out or $blocked although it refused"
else
  echo "    $(grep '^dist.sh: ' "$log")"
fi

# --- Two runs that pass: each file replaced whole -----------------------------
# replaced_whole RUN FOLDER BEFORE LINKS WRITTEN: every file of WRITTEN (paths
# ./...) in FOLDER is there, each a new file whose old bytes (BEFORE, a
# snapshot) its hard link in LINKS still holds; every other file of BEFORE
# is there as it was, and none is left half written (*.new).
replaced_whole() {
  local run=$1 folder=$2 before=$3 links=$4 written=$5 after file inode sum old old_inode old_sum leftovers
  after=$(snapshot "$folder")
  while read -r file inode sum; do
    local name=$folder/${file#./}
    old=$(awk -v file="$file" '$1 == file' <<<"$before")
    if grep -qxF "$file" <<<"$written"; then
      [[ -n "$old" ]] || continue
      read -r _ old_inode old_sum <<<"$old"
      [[ "$inode" != "$old_inode" ]] || fail "run $run: $name was written into the old file (the same inode)"
      [[ "$(sha256sum <"$links/$file" | cut -d' ' -f1)" == "$old_sum" ]] ||
        fail "run $run: the old $name changed under its hard link"
    elif [[ "$file $inode $sum" != "$old" ]]; then
      fail "run $run: $name, which dist.sh does not write, changed"
    fi
  done <<<"$after"
  while read -r file; do
    grep -q "^$file " <<<"$after" || fail "run $run: $folder/${file#./} not written"
  done <<<"$written"
  while read -r file _; do
    grep -q "^$file " <<<"$after" || fail "run $run removed $folder/${file#./}"
  done <<<"$before"
  leftovers=$(cd "$folder" && find . -name '*.new')
  [[ -z "$leftovers" ]] || fail "run $run left temporary files in $folder: $leftovers"
}
# hard_links FOLDER LINKS: a hard link in LINKS to every file now in FOLDER.
hard_links() {
  rm -rf "$2"
  (cd "$1" && find . -type f | while read -r file; do
    mkdir -p "$2/$(dirname "$file")"
    ln "$file" "$2/$file"
  done)
}

with_table
step "a run that passes (1 of 2), --out in full: every file it writes replaced whole, the older AAR removed and named"
before=$(snapshot "$out")
hard_links "$out" "$work/links-1"
log=$work/pass-1.log
if ! bash "$tree/scripts/dist.sh" --out "$out" >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  fail "dist.sh run 1"
else
  written=$( (cd "$out" && sed 's/^[0-9a-f]*  /.\//' SHA256SUMS && echo ./SHA256SUMS) | LC_ALL=C sort)
  replaced_whole 1 "$out" "$(grep -v "^\./kestrune-$version\.aar " <<<"$before")" "$work/links-1" "$written"
  # Only an AAR of this version goes, and the last line says so: it no
  # longer holds these libraries.
  grep -q "^\./kestrune-$version\.aar " <<<"$before" || fail "the older dist has no AAR to remove"
  [[ ! -e "$out/kestrune-$version.aar" ]] || fail "run 1 left the AAR of the older dist"
  [[ "$(tail -n 1 "$log")" == "Removed $out/kestrune-$version.aar, an earlier run's AAR: "* ]] ||
    fail "run 1's last line does not say it removed $out/kestrune-$version.aar: $(tail -n 1 "$log")"
  grep -q "^Wrote $out (Kestrune $version" "$log" || fail "run 1 does not name $out in full"
  echo "    $(grep -c . <<<"$written") files, each a new file; the old ones kept their bytes under their hard links"
fi

step "a run that passes (2 of 2), from $work with no --out and --maven maven: the folder and the repository replaced whole"
before=$(snapshot "$out")
before_repo=$(snapshot "$repo")
hard_links "$out" "$work/links-2"
hard_links "$repo" "$work/links-2-maven"
log=$work/pass-2.log
if ! (cd "$work" && bash "$tree/scripts/dist.sh" --maven maven) >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  fail "dist.sh run 2"
else
  written=$( (cd "$out" && sed 's/^[0-9a-f]*  /.\//' SHA256SUMS && echo ./SHA256SUMS) | LC_ALL=C sort)
  grep -qxF "./kestrune-$version.aar" <<<"$written" || fail "run 2 (--maven) wrote no AAR in $out"
  replaced_whole 2 "$out" "$before" "$work/links-2" "$written"
  replaced_whole 2 "$repo" "$before_repo" "$work/links-2-maven" "$repo_written"
  grep -q "^Wrote $out (Kestrune $version" "$log" || fail "run 2 does not name $out in full"
  grep -q "^Wrote the Maven repository $repo: com.example:kestrune:$version, in $module/" "$log" ||
    fail "run 2 does not name $repo in full: $(tail -n 1 "$log")"
  echo "    $(grep -c . <<<"$written") files in the folder and $(grep -c . <<<"$repo_written") in the repository, each a new file"
fi

checks_done "dist failures" "nothing written on a failed build or check; every file replaced whole, in the folder and the repository"
