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
# DIR already holds; it has no time stamp, so the same input gives the same
# bytes.
#
# Usage: maven.sh --aar FILE --group GROUP --version VERSION --prefix PREFIX --out DIR [--merge-with DIR]
#   --aar         the AAR
#   --group       the Maven group: letters, digits, '_' and '-', dotted
#   --version     its version
#   --prefix      the package prefix it was built for (named in the POM)
#   --out         the folder to write the repository into
#   --merge-with  a repository whose versions of GROUP:kestrune the
#                 metadata lists too (the one OUT's files will replace)
# Prints the files it wrote, relative to OUT. Exit status 0 written, 1
# refused (the reason on standard error), 2 bad arguments.
set -euo pipefail

refuse() {
  echo "maven.sh: $*" >&2
  exit 1
}
. "$(dirname "${BASH_SOURCE[0]}")/options.sh"
aar=
group=
version=
prefix=
out=
merge_with=
options_parse --aar= --group= --version= --prefix= --out= --merge-with= -- "$@"
[[ -n "$aar" && -n "$group" && -n "$version" && -n "$prefix" && -n "$out" ]] || options_refuse "needs --aar, --group, --version, --prefix and --out"
[[ -f "$aar" ]] || refuse "no AAR at $aar"
[[ "$group" =~ ^[A-Za-z0-9_-]+(\.[A-Za-z0-9_-]+)*$ ]] ||
  refuse "group '$group' is not a Maven group (letters, digits, '_' and '-', separated by dots)"
[[ "$version" =~ ^[0-9A-Za-z][0-9A-Za-z.+-]*$ ]] || refuse "version '$version' is not a Maven version"

artifact=kestrune
module=${group//.//}/$artifact
release=$module/$version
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

versions=$(
  echo "$version"
  if [[ -n "$merge_with" && -d "$merge_with/$module" ]]; then
    for pom in "$merge_with/$module"/*/"$artifact"-*.pom; do
      [[ -f "$pom" ]] && basename "$(dirname "$pom")"
    done
  fi
)
versions=$(sort -uV <<<"$versions")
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
