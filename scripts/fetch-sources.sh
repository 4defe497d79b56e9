#!/usr/bin/env bash
# Unpacks Debian's source packages into DIR, once, and prints the unpacked
# folder of each, one line per package in the order given; DIR/PACKAGE.source
# names the folder too. scripts/install-deps.sh runs it, so that the build
# finds them in build-deps/:
#   scripts/fetch-sources.sh DIR gsoap tinyxml openssl
# The version is the one installed here, when a binary package of it is (so
# that gSOAP's engine is the one its installed soapcpp2 generates for), else
# the newest that the archive lists. When the archive no longer holds a
# version's source files, the next older version it lists is taken. Which
# version was unpacked is said on standard error. Needs dpkg-dev and the
# deb-src lists that scripts/install-deps.sh sets up before it runs this.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 DIR PACKAGE..." >&2
  exit 2
fi
dir=$1
shift
mkdir -p "$dir"
cd "$dir"

installed_version() {
  dpkg-query -W -f='${source:Package} ${source:Version}\n' 2>/dev/null |
    awk -v source="$1" '$1 == source { print $2; exit }'
}

listed_versions() {
  apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' |
    sort -r -V
}

# dpkg-source unpacks into PACKAGE-UPSTREAM: the version without its epoch
# and Debian revision.
source_folder() {
  echo "$1-$(echo "$2" | sed 's/^[0-9]*://; s/-[^-]*$//')"
}

fetch() {
  local package=$1 version folder versions
  versions=$( (installed_version "$package"; listed_versions "$package") |
    awk 'NF && !seen[$0]++')
  if [ -z "$versions" ]; then
    echo "fetch-sources: no source of $package is listed; run" \
      "scripts/install-deps.sh, which adds Debian's source lists" >&2
    return 1
  fi
  for version in $versions; do
    folder=$(source_folder "$package" "$version")
    rm -rf "$folder"
    if apt-get source -qq "$package=$version" >"$package.fetch.log" 2>&1 &&
        [ -d "$folder" ]; then
      echo "$folder" >"$package.source"
      echo "fetch-sources: $package $version" >&2
      return 0
    fi
    echo "fetch-sources: $package $version could not be fetched" \
      "($(tail -n1 "$package.fetch.log")), trying an older one" >&2
  done
  echo "fetch-sources: no version of $package could be fetched" >&2
  return 1
}

for package in "$@"; do
  if [ ! -s "$package.source" ] || [ ! -d "$(cat "$package.source")" ]; then
    fetch "$package"
  fi
  echo "$PWD/$(cat "$package.source")"
done
