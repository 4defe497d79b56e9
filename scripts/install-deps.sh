#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and
# the further packages given as arguments; only the missing ones, so a second
# run asks apt for nothing. Also adds Debian's source lists: the build
# compiles gSOAP's engine from its source package (scripts/fetch-sources.sh).
#   scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(
  cmake g++ make pkg-config dpkg-dev
  gsoap libssl-dev libtinyxml-dev
  googletest libgtest-dev libgmock-dev
  curl openssl python3 python3-zeep chromium
  clang-14 libclang-rt-14-dev
  "$@"
)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

# Debian's deb822 source lists take deb-src beside deb on their Types line.
for list in /etc/apt/sources.list.d/*.sources; do
  [ -e "$list" ] || continue
  if grep -q '^Types: deb$' "$list"; then
    $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$list"
  fi
done
if ! apt-cache showsrc gsoap 2>/dev/null | grep -q '^Package: gsoap'; then
  $sudo apt-get update -qq
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
