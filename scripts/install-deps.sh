#!/usr/bin/env bash
# Installs what a package set needs: its Debian packages, and the further
# packages given after it, only the missing ones, so a second run asks apt
# for nothing; and the Debian source packages that the build compiles from,
# unpacked once into build-deps/ of the repository (scripts/fetch-sources.sh),
# for which it adds Debian's source lists. The build only uses what this
# brings.
#   scripts/install-deps.sh [service|all|windows] [PACKAGE...]
#   service  building and running the service and the driver simulator, and
#            the demo's page server and curl call; gSOAP's sources, from which
#            the engine is compiled
#   all      that, and everything the tests, sanitizers, fuzzing and packaging
#            need, npm included (the default)
#   windows  all that, and the Windows cross build, its installer and its
#            tests under Wine: mingw-w64 with the posix thread model, wixl,
#            msitools, Wine, and TinyXML's and OpenSSL's sources
set -euo pipefail
cd "$(dirname "$0")/.."

service_packages=(
  cmake g++ make pkg-config dpkg-dev
  gsoap libssl-dev libtinyxml-dev
  curl python3
)
# The SOAP stacks whose generated clients the tests print through: PHP's
# SoapClient, Mono's wsdl and mcs, JAX-WS's wsimport and javac, zeep; and
# xmllint, which checks both WSDLs against the WSDL 1.1 schema that Mono
# carries.
test_packages=(
  googletest libgtest-dev libgmock-dev
  openssl python3-zeep chromium libnss3-tools
  php-cli php-soap mono-devel openjdk-17-jdk-headless libjaxws-java
  libxml2-utils
  clang-14 libclang-rt-14-dev
  systemd passwd
)
# wixl builds the Windows installer; msitools' msiinfo and msiextract let its
# tests read it.
windows_packages=(
  g++-mingw-w64-x86-64-posix wixl msitools wine64 wine
)

set_name=all
case "${1:-}" in
  service | all | windows)
    set_name=$1
    shift
    ;;
esac
sources=(gsoap)
case "$set_name" in
  service) packages=("${service_packages[@]}" "$@") ;;
  all) packages=("${service_packages[@]}" "${test_packages[@]}" "$@") ;;
  windows)
    packages=("${service_packages[@]}" "${test_packages[@]}"
      "${windows_packages[@]}" "$@")
    sources+=(tinyxml openssl)
    ;;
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
if [ "$set_name" != service ] && ! command -v npm >/dev/null; then
  missing+=(npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  [ "$updated" = true ] || $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# After the packages: the version of gSOAP's sources is that of the
# installed gsoap, whose soapcpp2 generates the binding.
scripts/fetch-sources.sh "$PWD/build-deps" "${sources[@]}" >/dev/null
