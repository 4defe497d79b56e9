#!/usr/bin/env bash
# Cross-builds the Windows programs into build-windows/ (the preset
# "windows"): Varnolt.exe and driver_simulator.exe, linked statically, and
# the Windows test programs. gSOAP, TinyXML and OpenSSL are compiled for
# Windows from Debian's source packages, which scripts/install-deps.sh
# windows brings into build-deps/ (run here unless VARNOLT_DEPS_INSTALLED is
# set); OpenSSL's static libraries are built once into build-windows/deps/.
# Arguments are passed on to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${VARNOLT_DEPS_INSTALLED:-}" ] || scripts/install-deps.sh windows
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

openssl_source="build-deps/$(cat build-deps/openssl.source 2>/dev/null || true)"
if [ ! -f "$openssl_source/Configure" ]; then
  echo "build-windows: OpenSSL's sources are missing from build-deps/;" \
    "run scripts/install-deps.sh windows" >&2
  exit 1
fi

# OpenSSL 3.0 without its shared libraries, programs and tests: only what
# the service links. The folders compiled into it, where it would look for
# its configuration file, engines and providers, are under one that only
# administrators can write on a till (the service reads none of them): the
# build tree's path would name a folder that any user of a till may create.
deps="$PWD/build-windows/deps"
openssl_prefix="$deps/openssl-mingw64"
openssl_home='C:/Program Files/Varnolt/OpenSSL'
openssl_options=(mingw64 no-shared no-tests
  --cross-compile-prefix=x86_64-w64-mingw32- CC=gcc-posix CXX=g++-posix
  --prefix="$openssl_prefix" --libdir=lib)
# Make variables rather than Configure's --openssldir, which takes a Windows
# path for one relative to the prefix.
openssl_folders=(OPENSSLDIR="$openssl_home/ssl"
  ENGINESDIR="$openssl_home/engines-3" MODULESDIR="$openssl_home/ossl-modules")
# A tree built with other options is built again, from clean sources.
openssl_stamp="$openssl_prefix/configured-with"
if [ ! -f "$openssl_prefix/lib/libssl.a" ] ||
  [ "$(cat "$openssl_stamp" 2>/dev/null)" != "${openssl_options[*]} ${openssl_folders[*]}" ]; then
  mkdir -p "$deps"
  started=$(date +%s)
  rm -rf "$openssl_prefix"
  (
    cd "$openssl_source"
    perl Configure "${openssl_options[@]}" >"$deps/openssl-build.log"
    make clean >>"$deps/openssl-build.log" 2>&1
    make -j"$jobs" "${openssl_folders[@]}" build_libs >>"$deps/openssl-build.log" 2>&1
    make "${openssl_folders[@]}" install_dev >>"$deps/openssl-build.log" 2>&1
  ) || {
    tail -n 30 "$deps/openssl-build.log" >&2
    exit 1
  }
  echo "${openssl_options[*]} ${openssl_folders[*]}" >"$openssl_stamp"
  echo "build-windows: OpenSSL for Windows built in" \
    "$(($(date +%s) - started)) s on $jobs cores" >&2
fi

cmake --preset windows "$@" >/dev/null
cmake --build --preset windows -j"$jobs"
