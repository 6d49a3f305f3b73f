#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Writes a local Maven repository holding an AAR from scripts/lib/aar.sh, as
# Gradle reads one from repositories { maven { url = uri("DIR") } } for
# implementation("GROUP:kestrune:VERSION"):
#   DIR/GROUP-PATH/kestrune/VERSION/kestrune-VERSION.aar
#   DIR/GROUP-PATH/kestrune/VERSION/kestrune-VERSION.pom   packaging aar,
#                                                          no dependencies
#   DIR/GROUP-PATH/kestrune/maven-metadata.xml             the versions
# each with its .md5, .sha1, .sha256 and .sha512 checksum file (the digest
# alone, as Maven writes them). GROUP-PATH is GROUP with its dots as
# folders. The metadata lists VERSION and the versions that --merge-with
# DIR already holds (each folder of GROUP-PATH/kestrune/ with its
# kestrune-V.pom), in Maven's order of versions (0.9.0 before 0.10.0,
# 1.0.0-rc1 before 1.0.0), and names the last as <latest> and <release>;
# it has no time stamp, so the same input gives the same bytes.
#
# Usage: maven.sh --aar FILE --group GROUP --version VERSION --prefix PREFIX --out DIR [--merge-with DIR]
#        maven.sh --check-group GROUP
#   --aar         the AAR
#   --group       the Maven group: letters, digits, '_' and '-', dotted
#   --version     its version
#   --prefix      the package prefix it was built for (named in the POM)
#   --out         the folder to write the repository into
#   --merge-with  a repository whose versions of GROUP:kestrune the
#                 metadata lists too (the one OUT's files will replace)
#   --check-group only say whether GROUP is a Maven group
# Prints the files it wrote, relative to OUT. Exit status 0 written, 1
# refused or failed (the reason on standard error, its last line), 2 bad
# arguments.
set -Eeuo pipefail

refuse() {
  echo "maven.sh: $*" >&2
  exit 1
}
# Any other failure names the command that failed.
trap 'echo "maven.sh: line $LINENO: $BASH_COMMAND failed (exit status $?)" >&2' ERR

# group_problem GROUP: why GROUP is not a Maven group, naming the first
# character or the rule it breaks; nothing when it is one.
group_problem() {
  dotted_name_problem "$1" abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.- \
    "a Maven group holds letters, digits, '_' and '-', separated by dots"
}
. "$(dirname "${BASH_SOURCE[0]}")/prefix.sh"
. "$(dirname "${BASH_SOURCE[0]}")/options.sh"
aar=
group=
version=
prefix=
out=
merge_with=
check_group=
options_parse --aar= --group= --version= --prefix= --out= --merge-with= --check-group= -- "$@"
if [[ -n "$check_group" ]]; then
  problem=$(group_problem "$check_group")
  [[ -z "$problem" ]] || refuse "'$check_group' is not a Maven group: $problem"
  exit 0
fi
[[ -n "$aar" && -n "$group" && -n "$version" && -n "$prefix" && -n "$out" ]] || options_refuse "needs --aar, --group, --version, --prefix and --out"
[[ -f "$aar" ]] || refuse "no AAR at $aar"
problem=$(group_problem "$group")
[[ -z "$problem" ]] || refuse "group '$group' is not a Maven group: $problem"
[[ "$version" =~ ^[0-9A-Za-z][0-9A-Za-z.+-]*$ ]] || refuse "version '$version' is not a Maven version"

artifact=kestrune
module=${group//.//}/$artifact
release=$module/$version
[[ -z "$merge_with" || ! -e "$merge_with/$module" || -d "$merge_with/$module" ]] ||
  refuse "$merge_with/$module is not a folder"
mkdir -p "$out/$release"
written=()

cp "$aar" "$out/$release/$artifact-$version.aar"
written+=("$release/$artifact-$version.aar")

cat >"$out/$release/$artifact-$version.pom" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<project xmlns="http://maven.apache.org/POM/4.0.0" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
    xsi:schemaLocation="http://maven.apache.org/POM/4.0.0 https://maven.apache.org/xsd/maven-4.0.0.xsd">
  <modelVersion>4.0.0</modelVersion>
  <groupId>$group</groupId>
  <artifactId>$artifact</artifactId>
  <version>$version</version>
  <packaging>aar</packaging>
  <name>Kestrune</name>
  <description>libkestrune.so for every Android ABI, bound to $prefix.android.kestrune.KestruneActivity</description>
  <licenses>
    <license>
      <name>Apache-2.0</name>
      <url>https://www.apache.org/licenses/LICENSE-2.0.txt</url>
    </license>
  </licenses>
</project>
EOF
written+=("$release/$artifact-$version.pom")

# The versions already there: each folder holding its own POM. A folder of
# the module may hold none, or only the metadata.
found=("$version")
if [[ -n "$merge_with" && -d "$merge_with/$module" ]]; then
  for folder in "$merge_with/$module"/*/; do
    folder=${folder%/}
    if [[ -f "$folder/$artifact-${folder##*/}.pom" ]]; then
      found+=("${folder##*/}")
    fi
  done
fi
# Maven's order of versions (ComparableVersion, for the versions a release
# repository holds): numbers compared as numbers, a missing number as 0,
# and a qualifier after the numbers placing a version before the release
# it qualifies (alpha < beta < milestone < rc < snapshot < the release <
# sp < any other, then by its own numbers and text).
versions=$(printf '%s\n' "${found[@]}" | python3 -c '
import re, sys
ranks = {"alpha": 0, "a": 0, "beta": 1, "b": 1, "milestone": 2, "m": 2, "rc": 3, "cr": 3, "snapshot": 4,
         "": 5, "ga": 5, "final": 5, "release": 5, "sp": 6}
def key(version):
    numbers = re.match(r"[0-9]+(\.[0-9]+)*", version)
    head = [int(n) for n in numbers.group(0).split(".")] if numbers else []
    while head and head[-1] == 0:
        head.pop()
    rest = version[numbers.end():] if numbers else version
    parts = [p for p in re.split(r"[.\-+_]|(?<=[0-9])(?=[A-Za-z])|(?<=[A-Za-z])(?=[0-9])", rest.lower()) if p]
    words = [p for p in parts if not p.isdigit()]
    qualifier = words[0] if words else ""
    tail = [(0, int(p), "") if p.isdigit() else (1, 0, p) for p in parts if p != qualifier]
    return head, ranks.get(qualifier, 7), qualifier, tail
print("\n".join(sorted(set(sys.stdin.read().split()), key=key)))
')
latest=$(tail -n 1 <<<"$versions")
{
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<metadata>'
  echo "  <groupId>$group</groupId>"
  echo "  <artifactId>$artifact</artifactId>"
  echo '  <versioning>'
  echo "    <latest>$latest</latest>"
  echo "    <release>$latest</release>"
  echo '    <versions>'
  sed 's|.*|      <version>&</version>|' <<<"$versions"
  echo '    </versions>'
  echo '  </versioning>'
  echo '</metadata>'
} >"$out/$module/maven-metadata.xml"
written+=("$module/maven-metadata.xml")

for file in "${written[@]}"; do
  for digest in md5 sha1 sha256 sha512; do
    "${digest}sum" "$out/$file" | cut -d ' ' -f 1 | tr -d '\n' >"$out/$file.$digest"
  done
done
for file in "${written[@]}"; do
  printf '%s\n' "$file" "$file".{md5,sha1,sha256,sha512}
done
