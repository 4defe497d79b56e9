#!/usr/bin/env bash
# Installs what the Windows cross build and its tests under Wine need, beyond
# scripts/install-deps.sh: the mingw-w64 compiler with the posix thread
# model, Wine, dpkg-dev for `apt-get source`, and Debian's source lists, so
# that gSOAP and TinyXML can be compiled for Windows from Debian's own
# sources. Only what is missing; a second run asks apt for nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

packages=(g++-mingw-w64-x86-64-posix wine64 wine dpkg-dev)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

# Debian's deb822 source lists take deb-src beside deb on their Types line.
update=false
for list in /etc/apt/sources.list.d/*.sources; do
  [ -e "$list" ] || continue
  if grep -q '^Types: deb$' "$list"; then
    $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$list"
    update=true
  fi
done
if ! apt-cache showsrc gsoap tinyxml >/dev/null 2>&1; then
  update=true
fi

if [ ${#missing[@]} -gt 0 ] || $update; then
  $sudo apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
