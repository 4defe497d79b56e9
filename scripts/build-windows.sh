#!/usr/bin/env bash
# Cross-builds the Windows programs into build-windows/: Varnolt.exe and
# driver_simulator.exe, linked statically, and the Windows test programs.
# gSOAP and TinyXML are compiled for Windows from Debian's source packages,
# fetched into build-windows/deps/ once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-windows-deps.sh

dir=build-windows
deps="$PWD/$dir/deps"
mkdir -p "$deps"
if ! ls -d "$deps"/gsoap-*/gsoap >/dev/null 2>&1 ||
    ! ls -d "$deps"/tinyxml-*/ >/dev/null 2>&1; then
  (cd "$deps" && apt-get source -qq gsoap tinyxml)
fi
gsoap_dir=$(ls -d "$deps"/gsoap-*/ | head -n1)
tinyxml_dir=$(ls -d "$deps"/tinyxml-*/ | head -n1)

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DBUILD_TESTING=ON \
  -DVARNOLT_GSOAP_SOURCE_DIR="$gsoap_dir" \
  -DVARNOLT_TINYXML_SOURCE_DIR="$tinyxml_dir" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
