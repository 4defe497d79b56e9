#!/usr/bin/env bash
# Installs the Debian packages of a package set; only the missing ones, so a
# second run asks apt for nothing.
#   scripts/install-deps.sh [service|all]
#   service  building and running the service and the driver simulator, and
#            the demo's page server and curl call
#   all      that, and everything the tests, sanitizers, fuzzing and packaging
#            need, npm included (the default)
#   windows  all, and the mingw-w64 cross compiler and Wine for the Windows
#            build and its tests
set -euo pipefail

service_packages=(
  cmake g++ make pkg-config
  gsoap libgsoap-dev libtinyxml-dev
  curl python3
)
test_packages=(
  googletest libgtest-dev libgmock-dev
  python3-zeep chromium
  clang-14 libclang-rt-14-dev
  dpkg-dev
)

windows_packages=(g++-mingw-w64-x86-64-posix wine64 wine dpkg-dev)

case "${1:-all}" in
  service) packages=("${service_packages[@]}") ;;
  all) packages=("${service_packages[@]}" "${test_packages[@]}") ;;
  windows)
    packages=("${service_packages[@]}" "${test_packages[@]}"
              "${windows_packages[@]}")
    ;;
  *)
    echo "usage: $0 [service|all|windows]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null |
      grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
# npm installs the npm SOAP clients of the tests; a Node.js from elsewhere
# may bring its own, and Debian's would conflict with it.
if [ "${1:-all}" = all ] && ! command -v npm >/dev/null; then
  missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
