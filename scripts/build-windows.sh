#!/usr/bin/env bash
# Cross-builds the Windows programs into build-windows/: Varnolt.exe and
# driver_simulator.exe, linked statically, and the Windows test programs.
# gSOAP and TinyXML are compiled for Windows from Debian's source packages,
# fetched into build-windows/deps/ once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-windows-deps.sh

dir=build-windows
sources=$(scripts/fetch-sources.sh "$PWD/$dir/deps" gsoap tinyxml)
gsoap_dir=$(sed -n 1p <<<"$sources")
tinyxml_dir=$(sed -n 2p <<<"$sources")

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DVARNOLT_GSOAP_SOURCE_DIR="$gsoap_dir" \
  -DVARNOLT_TINYXML_SOURCE_DIR="$tinyxml_dir" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
