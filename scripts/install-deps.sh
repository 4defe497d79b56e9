#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and
# the further packages given as arguments; only the missing ones, so a second
# run asks apt for nothing.
#   scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  gsoap libgsoap-dev libtinyxml-dev
  googletest libgtest-dev libgmock-dev
  curl python3 python3-zeep chromium
  clang-14 libclang-rt-14-dev
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
