#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks the local Maven repository that scripts/dist.sh --maven wrote, and
# resolves it with a real Gradle as an app's build would:
#   - GROUP-PATH (GROUP with every dot a folder)/kestrune/V/ holds
#     kestrune-V.aar and .pom for VERSION and each of VERSIONS, and
#     GROUP-PATH/kestrune/ maven-metadata.xml, each with .md5, .sha1,
#     .sha256 and .sha512 files that match it, each file checked on its own;
#   - the POM names GROUP, kestrune and VERSION with packaging aar; the
#     metadata lists exactly VERSIONS in that order and names the last as
#     <latest> and <release>; the AAR equals AAR byte for byte;
#   - Debian's Gradle, offline and with a Gradle home of its own, resolves
#     GROUP:kestrune:VERSION from repositories { maven { url ... } } in a
#     plain build (no Android plugin: the resolution is Gradle's own), and
#     the files it resolves are that POM and that AAR, byte-equal to the
#     repository's. It runs only when the checks above passed.
#
# Usage: check_maven.sh --repo DIR --group GROUP --version VERSION --aar FILE [--versions LIST] [--work DIR]
#   --versions  the versions the repository holds, newest last, in one
#               word separated by spaces (default: VERSION alone)
#   --work      where Gradle's project and home go (default: a temporary
#               folder)
# Exit status 0 when every check passed, 1 when one failed, 2 on bad
# arguments.
set -euo pipefail

. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/options.sh"
repo=
group=
version=
aar=
versions=
work=
options_parse --repo= --group= --version= --aar= --versions= --work= -- "$@"
[[ -d "$repo" && -n "$group" && -n "$version" && -f "$aar" ]] || options_refuse "needs the folder --repo, --group, --version and the file --aar"
if [[ -z "$work" ]]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
repo=$(cd "$repo" && pwd)
work=$(cd "$work" && pwd)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# --- The files ------------------------------------------------------------------------
module=${group//.//}/kestrune
pom=$module/$version/kestrune-$version.pom
artifact=$module/$version/kestrune-$version.aar
metadata=$module/maven-metadata.xml
read -r -a listed <<<"${versions:-$version}"
[[ " ${listed[*]} " == *" $version "* ]] || options_refuse "--versions '$versions' does not hold --version $version"
files=()
for listed_version in "${listed[@]}"; do
  files+=("$module/$listed_version/kestrune-$listed_version.aar" "$module/$listed_version/kestrune-$listed_version.pom")
done
for file in "${files[@]}" "$metadata"; do
  if [[ ! -f "$repo/$file" ]]; then
    fail "no $file in $repo"
    continue
  fi
  bad=
  for digest in md5 sha1 sha256 sha512; do
    expected=$("${digest}sum" "$repo/$file" | cut -d ' ' -f 1)
    [[ "$(cat "$repo/$file.$digest" 2>/dev/null)" == "$expected" ]] || bad+=" $digest"
  done
  if [[ -z "$bad" ]]; then
    pass "$file, its md5, sha1, sha256 and sha512 match"
  else
    fail "$file: missing or wrong checksum files:$bad"
  fi
done
if cmp -s "$aar" "$repo/$artifact"; then
  pass "$artifact equals $aar"
else
  fail "$artifact differs from $aar"
fi
# The POM's and the metadata's fields, as XML.
if output=$(python3 - "$repo/$pom" "$repo/$metadata" "$group" "$version" "${listed[*]}" 2>&1 <<'EOF'
import sys
import xml.etree.ElementTree as ET
pom_path, metadata_path, group, version, listed = sys.argv[1:]
listed = listed.split()
ns = {"m": "http://maven.apache.org/POM/4.0.0"}
pom = ET.parse(pom_path).getroot()
fields = {name: pom.findtext("m:" + name, namespaces=ns) for name in ("groupId", "artifactId", "version", "packaging")}
expected = {"groupId": group, "artifactId": "kestrune", "version": version, "packaging": "aar"}
problems = [f"POM {k} is {fields[k]!r}, not {v!r}" for k, v in expected.items() if fields[k] != v]
if pom.find("m:dependencies", ns) is not None:
    problems.append("the POM has dependencies")
metadata = ET.parse(metadata_path).getroot()
if (metadata.findtext("groupId"), metadata.findtext("artifactId")) != (group, "kestrune"):
    problems.append("maven-metadata.xml names another artifact")
versions = [v.text for v in metadata.iter("version")]
if versions != listed:
    problems.append(f"maven-metadata.xml lists {' '.join(versions)}, not {' '.join(listed)}")
for field in ("latest", "release"):
    if metadata.findtext("versioning/" + field) != listed[-1]:
        problems.append(f"maven-metadata.xml's <{field}> is {metadata.findtext('versioning/' + field)!r}, not {listed[-1]!r}")
print("\n".join(problems))
sys.exit(1 if problems else 0)
EOF
); then
  pass "POM $group:kestrune:$version, packaging aar, no dependencies; maven-metadata.xml lists ${listed[*]}, the last as <latest> and <release>"
else
  fail "POM or metadata:"$'\n'"$output"
fi

# --- Gradle ------------------------------------------------------------------------------
if ((failures > 0)); then
  fail "Gradle not run: the repository's files failed"
else
  mkdir -p "$work/project"
  rm -rf "$work/resolved"
  cat >"$work/project/build.gradle" <<'EOF'
// Resolves one dependency from a local Maven repository and copies what
// it resolved: the module's artifacts and its POM.
repositories { maven { url uri(repository) } }
configurations { kestrune }
dependencies { kestrune coordinate }
task resolve {
  doLast {
    println "Gradle ${gradle.gradleVersion}"
    def target = file(resolved)
    configurations.kestrune.resolvedConfiguration.resolvedArtifacts.each { artifact ->
      copy { from artifact.file; into target }
    }
    def ids = configurations.kestrune.incoming.resolutionResult.allComponents.collect { it.id }
    dependencies.createArtifactResolutionQuery().forComponents(ids).withArtifacts(MavenModule, MavenPomArtifact)
      .execute().resolvedComponents.each { component ->
        component.getArtifacts(MavenPomArtifact).each { pom -> copy { from pom.file; into target } }
      }
  }
}
EOF
  : >"$work/project/settings.gradle"
  coordinate=$group:kestrune:$version
  if ! output=$(gradle --offline --no-daemon -q -g "$work/gradle-home" -p "$work/project" resolve \
    -Prepository="$repo" -Pcoordinate="$coordinate" -Presolved="$work/resolved" 2>&1); then
    fail "Gradle does not resolve $coordinate from $repo:"$'\n'"$output"
  else
    resolved=$(cd "$work/resolved" 2>/dev/null && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
    if [[ "$resolved" != "kestrune-$version.aar kestrune-$version.pom " ]]; then
      fail "Gradle resolved '$resolved', not kestrune-$version.aar and kestrune-$version.pom"
    elif ! cmp -s "$work/resolved/kestrune-$version.aar" "$repo/$artifact" ||
      ! cmp -s "$work/resolved/kestrune-$version.pom" "$repo/$pom"; then
      fail "Gradle resolved other bytes than the repository holds"
    else
      pass "$(grep -m 1 '^Gradle ' <<<"$output") resolves $coordinate offline: the POM and the AAR, byte-equal"
    fi
  fi
fi

if ((failures > 0)); then
  echo "check_maven.sh: $repo: $failures check(s) failed" >&2
  exit 1
fi
echo "check_maven.sh: $repo checked"
