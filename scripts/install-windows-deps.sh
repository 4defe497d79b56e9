#!/usr/bin/env bash
# Installs what the Windows cross build and its tests under Wine need beyond
# the Linux build: the mingw-w64 compiler with the posix thread model, Wine,
# dpkg-dev for `apt-get source`, and Debian's source lists, so that gSOAP and
# TinyXML can be compiled for Windows from Debian's own sources. Only what is
# missing; a second run asks apt for nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

# Debian's deb822 source lists take deb-src beside deb on their Types line.
for list in /etc/apt/sources.list.d/*.sources; do
  [ -e "$list" ] || continue
  if grep -q '^Types: deb$' "$list"; then
    $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$list"
  fi
done
if ! apt-cache showsrc gsoap tinyxml 2>/dev/null | grep -q '^Package: tinyxml'; then
  $sudo apt-get update -qq
fi

scripts/install-deps.sh windows
