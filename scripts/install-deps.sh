#!/usr/bin/env bash
# Installs the Debian packages of a package set, and the further packages
# given after it; only the missing ones, so a second run asks apt for
# nothing. Also adds Debian's source lists: the build compiles gSOAP's
# engine from its source package (scripts/fetch-sources.sh).
#   scripts/install-deps.sh [service|all] [PACKAGE...]
#   service  building and running the service and the driver simulator, and
#            the demo's page server and curl call
#   all      that, and everything the tests, sanitizers, fuzzing and packaging
#            need, npm included (the default)
set -euo pipefail

service_packages=(
  cmake g++ make pkg-config dpkg-dev
  gsoap libssl-dev libtinyxml-dev
  curl python3
)
test_packages=(
  googletest libgtest-dev libgmock-dev
  openssl python3-zeep chromium
  clang-14 libclang-rt-14-dev
  systemd passwd
)

set_name=all
case "${1:-}" in
  service | all)
    set_name=$1
    shift
    ;;
esac
case "$set_name" in
  service) packages=("${service_packages[@]}" "$@") ;;
  all) packages=("${service_packages[@]}" "${test_packages[@]}" "$@") ;;
esac

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo

# Debian's deb822 source lists take deb-src beside deb on their Types line.
for list in /etc/apt/sources.list.d/*.sources; do
  [ -e "$list" ] || continue
  if grep -q '^Types: deb$' "$list"; then
    $sudo sed -i 's/^Types: deb$/Types: deb deb-src/' "$list"
  fi
done
updated=false
if ! apt-cache showsrc gsoap 2>/dev/null | grep -q '^Package: gsoap'; then
  $sudo apt-get update -qq
  updated=true
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
# npm installs the npm SOAP clients of the tests; a Node.js from elsewhere
# may bring its own, and Debian's would conflict with it.
if [ "$set_name" = all ] && ! command -v npm >/dev/null; then
  missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

[ "$updated" = true ] || $sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
