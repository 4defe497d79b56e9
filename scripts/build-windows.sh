#!/usr/bin/env bash
# Cross-builds the Windows programs into build-windows/: Varnolt.exe and
# driver_simulator.exe, linked statically, and the Windows test programs.
# gSOAP, TinyXML and OpenSSL are compiled for Windows from Debian's source
# packages, fetched into build-deps/ once for all build trees; OpenSSL's
# static libraries are built once into build-windows/deps/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-windows-deps.sh

dir=build-windows
deps="$PWD/$dir/deps"
mkdir -p "$deps"
sources=$(scripts/fetch-sources.sh "$PWD/build-deps" gsoap tinyxml openssl)
gsoap_dir=$(sed -n 1p <<<"$sources")
tinyxml_dir=$(sed -n 2p <<<"$sources")
openssl_dir=$(sed -n 3p <<<"$sources")

# OpenSSL 3.0 without its shared libraries, programs and tests: only what
# the service links.
openssl_prefix="$deps/openssl-mingw64"
if [ ! -f "$openssl_prefix/lib/libssl.a" ]; then
  started=$(date +%s)
  (
    cd "$openssl_dir"
    perl Configure mingw64 no-shared no-tests \
      --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix CXX=g++-posix \
      --prefix="$openssl_prefix" --libdir=lib >"$deps/openssl-build.log"
    make -j"$(nproc)" build_libs >>"$deps/openssl-build.log" 2>&1
    make install_dev >>"$deps/openssl-build.log" 2>&1
  ) || {
    tail -n 30 "$deps/openssl-build.log" >&2
    exit 1
  }
  echo "build-windows: OpenSSL for Windows built in" \
    "$(($(date +%s) - started)) s on $(nproc) cores" >&2
fi

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DBUILD_TESTING=ON \
  -DVARNOLT_GSOAP_SOURCE_DIR="$gsoap_dir" \
  -DVARNOLT_TINYXML_SOURCE_DIR="$tinyxml_dir" \
  -DVARNOLT_OPENSSL_PREFIX="$openssl_prefix" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
