#!/usr/bin/env bash
# Installs what is missing and builds into build/ (the preset "build" of
# CMakePresets.json).
#   scripts/build.sh           everything, the tests and benchmarks included
#   scripts/build.sh service   only the service, its WSDL and the driver
#                              simulator, with only the packages they need
# With VARNOLT_DEPS_INSTALLED set (scripts/test.sh sets it once it has
# installed everything) it installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
case "${1:-all}" in
  all)
    [ -n "${VARNOLT_DEPS_INSTALLED:-}" ] || scripts/install-deps.sh all
    cmake --preset build >/dev/null
    cmake --build --preset build -j"$jobs"
    ;;
  service)
    [ -n "${VARNOLT_DEPS_INSTALLED:-}" ] || scripts/install-deps.sh service
    # A tree that already builds the tests keeps them; a new one leaves them
    # out, since their packages are not installed.
    testing=$(sed -n 's/^BUILD_TESTING:BOOL=//p' build/CMakeCache.txt \
      2>/dev/null || true)
    cmake --preset build -DBUILD_TESTING="${testing:-OFF}" >/dev/null
    cmake --build --preset build -j"$jobs" --target Varnolt driver_simulator
    ;;
  *)
    echo "usage: $0 [all|service]" >&2
    exit 2
    ;;
esac
