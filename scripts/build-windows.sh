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
# the service links. The folders compiled into it, where it would look for
# its configuration file, engines and providers, are under one that only
# administrators can write on a till (the service reads none of them): the
# build tree's path would name a folder that any user of a till may create.
openssl_prefix="$deps/openssl-mingw64"
openssl_home='C:/Program Files/Varnolt/OpenSSL'
openssl_options=(mingw64 no-shared no-tests
  --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix CXX=g++-posix
  --prefix="$openssl_prefix" --libdir=lib)
# Make variables rather than Configure's --openssldir, which takes a Windows
# path for one relative to the prefix.
openssl_folders=(OPENSSLDIR="$openssl_home/ssl" ENGINESDIR="$openssl_home/engines-3"
  MODULESDIR="$openssl_home/ossl-modules")
# A tree built with other options is built again, from clean sources.
openssl_stamp="$openssl_prefix/configured-with"
if [ ! -f "$openssl_prefix/lib/libssl.a" ] ||
  [ "$(cat "$openssl_stamp" 2>/dev/null)" != "${openssl_options[*]} ${openssl_folders[*]}" ]; then
  started=$(date +%s)
  rm -rf "$openssl_prefix"
  (
    cd "$openssl_dir"
    perl Configure "${openssl_options[@]}" >"$deps/openssl-build.log"
    make clean >>"$deps/openssl-build.log" 2>&1
    make -j"$(nproc)" "${openssl_folders[@]}" build_libs >>"$deps/openssl-build.log" 2>&1
    make "${openssl_folders[@]}" install_dev >>"$deps/openssl-build.log" 2>&1
  ) || {
    tail -n 30 "$deps/openssl-build.log" >&2
    exit 1
  }
  echo "${openssl_options[*]} ${openssl_folders[*]}" >"$openssl_stamp"
  echo "build-windows: OpenSSL for Windows built in" \
    "$(($(date +%s) - started)) s on $(nproc) cores" >&2
fi

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DBUILD_TESTING=ON \
  -DVARNOLT_GSOAP_SOURCE_DIR="$gsoap_dir" \
  -DVARNOLT_TINYXML_SOURCE_DIR="$tinyxml_dir" \
  -DVARNOLT_OPENSSL_PREFIX="$openssl_prefix" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
